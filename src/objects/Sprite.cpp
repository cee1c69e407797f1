#include "objects/Sprite.h"

#include "assets/SpriteSet.h"
#include "game/playfield.h"

namespace {
constexpr int lastHeading = fullTurn - degreesPerFrame;
// Collisions use the inner part of the declared box: hitBoxNear of its size
// in from each side.
constexpr double hitBoxNear = 0.1;
constexpr double hitBoxFar = 0.9;

struct HitBox {
    double left;
    double top;
    double right;
    double bottom;
};

HitBox hitBoxOf(int x, int y, int w, int h) {
    return HitBox{x + hitBoxNear * w, y + hitBoxNear * h, x + hitBoxFar * w, y + hitBoxFar * h};
}

// SDL 1.2 rectangles are 16-bit; the clip does the rest.
SDL_Rect rectAt(int x, int y, int w, int h) {
    SDL_Rect rect;
    rect.x = static_cast<Sint16>(x);
    rect.y = static_cast<Sint16>(y);
    rect.w = static_cast<Uint16>(w);
    rect.h = static_cast<Uint16>(h);
    return rect;
}
}  // namespace

Sprite::Sprite(SpriteSet* set, SDL_Surface* target, SDL_Surface* backdrop, int angle, float vx, float vy)
    : set(set), vx(vx), vy(vy), target(target), backdrop(backdrop), angle(angle) {}

SDL_Surface* Sprite::frameAt(int index) const {
    const int count = set->getFrameCount();
    if (count <= 0) {
        return nullptr;
    }
    const int wrapped = ((index % count) + count) % count;
    return set->getFrame(wrapped);
}

void Sprite::blitFrame(int atX, int atY) {
    SDL_Rect destination = rectAt(atX, atY, set->getWidth(), set->getHeight());
    SDL_BlitSurface(frame, nullptr, target, &destination);
}

void Sprite::draw(int atX, int atY) {
    frame = frameAt(angle / degreesPerFrame);
    blitFrame(atX, atY);
}

void Sprite::erase() {
    // SDL rewrites the rectangles it is given while clipping, so each side
    // gets its own copy of the one rectangle.
    SDL_Rect source = rectAt(x, y, set->getWidth(), set->getHeight());
    SDL_Rect destination = source;
    SDL_BlitSurface(backdrop, &source, target, &destination);
}

void Sprite::moveTo(int newX, int newY) {
    // Drawn before the position changes: a draw that erases instead (the
    // blinking ship) wipes the previous image.
    draw(newX, newY);
    x = newX;
    y = newY;
}

void Sprite::turnLeft() {
    angle += degreesPerFrame;
    if (angle > fullTurn - 1) {
        angle = 0;
    }
}

void Sprite::turnRight() {
    angle -= degreesPerFrame;
    if (angle < 0) {
        angle = lastHeading;
    }
}

bool Sprite::collidesWith(const Sprite& other) const {
    const HitBox mine = hitBoxOf(x, y, set->getWidth(), set->getHeight());
    const HitBox theirs = hitBoxOf(other.x, other.y, other.set->getWidth(), other.set->getHeight());
    if (mine.bottom < theirs.top || mine.top > theirs.bottom) {
        return false;
    }
    if (mine.right < theirs.left || mine.left > theirs.right) {
        return false;
    }
    return true;
}
