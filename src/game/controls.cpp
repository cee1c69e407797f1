#include "game/controls.h"

#include <SDL_mixer.h>

#include <cmath>
#include <cstdlib>

#include "assets/resources.h"
#include "game/playfield.h"
#include "game/sound.h"
#include "game/videoMode.h"
#include "game/world.h"
#include "objects/Bullet.h"
#include "objects/Ship.h"

namespace {
constexpr double thrustPerFrame = 0.5;
constexpr double recoilPush = 2.0;
// Bullets leave from the middle of the ship's image.
constexpr int muzzleOffset = 19;
// Stick positions strictly inside this distance of the centre count as
// centred; exactly on it, nothing changes.
constexpr Sint16 stickDeadZone = 3200;
constexpr Uint8 horizontalAxis = 0;
constexpr Uint8 verticalAxis = 1;
constexpr Uint8 fireButton = 0;
constexpr Uint8 jumpButton = 3;

void fire() { fireShot(bulletSet, ship->getX() + muzzleOffset, ship->getY() + muzzleOffset, ship->getAngle()); }

// True when the ship jumped; the frame then stops reading input.
bool jump(bool withSound) {
    if ((ship->getFlags() & HyperspaceReady) == 0) {
        return false;
    }
    if (withSound) {
        playEffect(JumpChannel, hyperSound);
    }
    shipTargetX = std::rand() % fieldSpreadX + fieldMargin;
    shipTargetY = std::rand() % fieldSpreadY + fieldMargin;
    ship->makeInvulnerable();
    hyperspaceJumped = true;
    return true;
}

bool handleKeyDown(SDLKey key) {
    switch (key) {
        case SDLK_SPACE:
            fire();
            break;
        case SDLK_h:
            return jump(true);
        case SDLK_p:
            gameState = Paused;
            if (soundEnabled) {
                Mix_PauseMusic();
            }
            break;
        case SDLK_q:
            gameState = Menu;
            switchMusic(menuMusic);
            break;
        case SDLK_f:
            toggleVideoMode();
            break;
        case SDLK_UP:
            upHeld = true;
            break;
        case SDLK_DOWN:
            downHeld = true;
            break;
        case SDLK_LEFT:
            leftHeld = true;
            break;
        case SDLK_RIGHT:
            rightHeld = true;
            break;
        default:
            break;
    }
    return false;
}

void handleKeyUp(SDLKey key) {
    switch (key) {
        case SDLK_UP:
            upHeld = false;
            ship->showNormal();
            break;
        case SDLK_DOWN:
            downHeld = false;
            break;
        case SDLK_LEFT:
            leftHeld = false;
            break;
        case SDLK_RIGHT:
            rightHeld = false;
            break;
        default:
            break;
    }
}

// One stick axis drives a pair of held flags; the exact thresholds change
// nothing, and centring clears both without touching the ship's image.
void applyAxis(Sint16 value, bool& lowHeld, bool& highHeld) {
    if (value < -stickDeadZone) {
        lowHeld = true;
    } else if (value > stickDeadZone) {
        highHeld = true;
    } else if (value > -stickDeadZone && value < stickDeadZone) {
        lowHeld = false;
        highHeld = false;
    }
}

void handleAxis(Uint8 axis, Sint16 value) {
    if (axis == horizontalAxis) {
        applyAxis(value, leftHeld, rightHeld);
    } else if (axis == verticalAxis) {
        applyAxis(value, upHeld, downHeld);
    }
}

bool handleButtonDown(Uint8 button) {
    if (button == fireButton) {
        fire();
    } else if (button == jumpButton) {
        return jump(false);
    }
    return false;
}

// Velocity arithmetic is done in double and kept as float.
float thrustedVx(float vx, int angle) {
    const double radians = static_cast<float>(angle) * degreesToRadians;
    return static_cast<float>(vx + thrustPerFrame * std::cos(radians));
}

float thrustedVy(float vy, int angle) {
    const double radians = static_cast<float>(angle) * degreesToRadians;
    return static_cast<float>(vy - thrustPerFrame * std::sin(radians));
}

// A shot pushes the ship backward along its own facing.
void applyRecoil() {
    const double radians = static_cast<double>(static_cast<float>(ship->getAngle())) * degreesToRadians;
    ship->setVx(static_cast<float>(static_cast<double>(ship->getVx()) - recoilPush * std::cos(radians)));
    ship->setVy(static_cast<float>(static_cast<double>(ship->getVy()) + recoilPush * std::sin(radians)));
}
}  // namespace

bool handlePlayEvent(const SDL_Event& event) {
    switch (event.type) {
        case SDL_KEYDOWN:
            return handleKeyDown(event.key.keysym.sym);
        case SDL_KEYUP:
            handleKeyUp(event.key.keysym.sym);
            break;
        case SDL_JOYAXISMOTION:
            handleAxis(event.jaxis.axis, event.jaxis.value);
            break;
        case SDL_JOYBUTTONDOWN:
            return handleButtonDown(event.jbutton.button);
        case SDL_QUIT:
            quitRequested = true;
            break;
        default:
            break;
    }
    return false;
}

void steerShip() {
    if (upHeld) {
        ship->setVx(thrustedVx(ship->getVx(), ship->getAngle()));
        ship->setVy(thrustedVy(ship->getVy(), ship->getAngle()));
        ship->showThrust();
    }
    if (rightHeld) {
        ship->turnRight();
    }
    if (leftHeld) {
        ship->turnLeft();
    }
}

void fireShot(SpriteSet* set, int x, int y, int angle) {
    if (ship->getShotsInFlight() > ship->getMaxShots() - 1) {
        return;
    }
    // Looking for the slot before creating the bullet spares a dropped shot
    // the wipe its destructor would make at a position it never had.
    const int slot = firstFreeSlot(playerBullets);
    if (slot < 0) {
        return;
    }
    Bullet* bullet = new Bullet(set, screen, background, 0, shotSpeed, shotSpeed);
    playEffect(ShotChannel, shotSound);
    bullet->setX(x);
    bullet->setY(y);
    bullet->setDirection(angle);
    playerBullets[slot] = bullet;
    ship->addShot();
    applyRecoil();
}
