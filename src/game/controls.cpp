#include "game/controls.h"

#include <SDL_mixer.h>

#include <cmath>
#include <cstdlib>

#include "assets/SpriteSet.h"
#include "assets/resources.h"
#include "game/mainLoop.h"
#include "game/music.h"
#include "game/world.h"
#include "objects/Ship.h"
#include "objects/playfield.h"
#include "objects/rules.h"

namespace {
constexpr double thrustPerFrame = 0.5;
constexpr int hyperSoundChannel = 6;
constexpr int playOnce = 0;
constexpr int noTimeLimit = -1;
// Bullets leave from the middle of the ship's image.
constexpr int muzzleOffset = 19;
// A jump lands at least this far inside every edge.
constexpr int jumpMargin = 42;
constexpr int jumpSpreadX = 556;  // 42 to 597
constexpr int jumpSpreadY = 396;  // 42 to 437
// Stick positions strictly inside this distance of the centre count as
// centred; exactly on it, nothing changes.
constexpr Sint16 stickDeadZone = 3200;
constexpr Uint8 horizontalAxis = 0;
constexpr Uint8 verticalAxis = 1;
constexpr Uint8 fireButton = 0;
constexpr Uint8 jumpButton = 3;

void fire() {
    fireShot(bulletSet, ship->getX() + muzzleOffset, ship->getY() + muzzleOffset, ship->getAngle());
}

// True when the ship jumped; the frame then stops reading input.
bool jump(bool withSound) {
    if ((ship->getFlags() & HyperspaceReady) == 0) {
        return false;
    }
    if (withSound && soundEnabled) {
        Mix_PlayChannelTimed(hyperSoundChannel, hyperSound, playOnce, noTimeLimit);
    }
    shipTargetX = std::rand() % jumpSpreadX + jumpMargin;
    shipTargetY = std::rand() % jumpSpreadY + jumpMargin;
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

// The velocity moves the ship by whole pixels only, truncated toward zero: a
// speed below one pixel per frame does not move it, and no fraction is kept.
int wholePixels(float velocity) { return static_cast<int>(velocity); }

// Keeps a target inside 0..limit, reversing the velocity at either end.
void bounce(int& target, float& velocity, int limit) {
    if (target < 0) {
        target = 0;
        velocity = -velocity;
    } else if (target >= limit) {
        target = limit;
        velocity = -velocity;
    }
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

void moveShip() {
    if (!hyperspaceJumped) {
        shipTargetX = ship->getX() + wholePixels(ship->getVx());
        shipTargetY = ship->getY() + wholePixels(ship->getVy());
    }
    ship->tick();
    const SpriteSet* set = ship->getSet();
    float vx = ship->getVx();
    float vy = ship->getVy();
    bounce(shipTargetX, vx, playfieldWidth - set->getWidth());
    bounce(shipTargetY, vy, playfieldHeight - set->getHeight());
    ship->setVx(vx);
    ship->setVy(vy);
    ship->moveTo(shipTargetX, shipTargetY);
}
