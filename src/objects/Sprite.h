#pragma once
#include <SDL.h>
#include <cstdint>

class SpriteSet;

// Base of every object on the playfield. It draws the frame its angle
// selects, wipes its rectangle from the backdrop, and tests collisions on the
// inner part of its declared box.
class Sprite {
public:
    Sprite(SpriteSet* set, SDL_Surface* target, SDL_Surface* backdrop, int angle, float vx, float vy);

    virtual void draw(int x, int y);
    void erase();
    void moveTo(int x, int y);
    void turnLeft();
    void turnRight();
    bool collidesWith(const Sprite& other) const;

    SpriteSet* getSet() const { return set; }
    void setSet(SpriteSet* s) { set = s; }
    int getX() const { return x; }
    void setX(int v) { x = v; }
    int getY() const { return y; }
    void setY(int v) { y = v; }
    float getVx() const { return vx; }
    void setVx(float v) { vx = v; }
    float getVy() const { return vy; }
    void setVy(float v) { vy = v; }
    SDL_Surface* getFrame() const { return frame; }
    void setFrame(SDL_Surface* f) { frame = f; }
    SDL_Surface* getTarget() const { return target; }
    void setTarget(SDL_Surface* t) { target = t; }
    SDL_Surface* getBackdrop() const { return backdrop; }
    void setBackdrop(SDL_Surface* b) { backdrop = b; }
    int getAngle() const { return angle; }
    void setAngle(int a) { angle = a; }

protected:
    // Blits `frame` at (x, y) the way every kind draws.
    void blitFrame(int atX, int atY);
    // Frame `index` of the set, wrapped into the set's frame count so a set
    // with too few frames still draws; null for an empty set.
    SDL_Surface* frameAt(int index) const;

    SpriteSet* set;
    int32_t x = 0;
    int32_t y = 0;
    float vx;
    float vy;
    SDL_Surface* frame = nullptr;
    SDL_Surface* target;
    SDL_Surface* backdrop;
    int32_t angle;
};
