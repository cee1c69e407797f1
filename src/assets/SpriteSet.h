#pragma once
#include <SDL.h>
#include <cstdint>
#include <string>
#include <vector>

// The look of one sprite kind, loaded from data/sprites/<name>/info and the
// frame images it lists. Any load failure ends the program.
class SpriteSet {
public:
    SpriteSet(const std::string& name, SDL_Surface* screen);
    ~SpriteSet();
    SpriteSet(const SpriteSet&) = delete;
    SpriteSet& operator=(const SpriteSet&) = delete;

    // A copy of the handle list; the surfaces stay owned by the set.
    std::vector<SDL_Surface*> getFrames() const;
    // Frame k without copying the list; drawing uses this every frame.
    SDL_Surface* getFrame(int k) const { return frames[k]; }
    int getFrameCount() const { return frameCount; }
    int getWidth() const { return width; }
    int getHeight() const { return height; }

private:
    std::vector<SDL_Surface*> frames;
    int32_t frameCount = 0;
    int32_t width = 0;
    int32_t height = 0;
};
