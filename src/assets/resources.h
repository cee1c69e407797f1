#pragma once
#include <SDL.h>
#include <SDL_mixer.h>
#include <SDL_ttf.h>

// Resource handles shared by the whole game. They are loaded once and kept for
// the run; an empty handle is handed to SDL, which refuses it harmlessly.
extern SDL_Surface* screen;
extern Uint32 videoFlags;

extern SDL_Surface* background;
extern SDL_Surface* menuImage;
extern SDL_Surface* hyperIcon;
extern SDL_Surface* shotIcon;

// The one face at three sizes (loaders.cpp).
extern TTF_Font* smallFont;
extern TTF_Font* mediumFont;
extern TTF_Font* largeFont;

extern bool soundEnabled;
extern Mix_Chunk* extraHealthSound;
extern Mix_Chunk* superShootSound;
extern Mix_Chunk* hyperspaceSound;
extern Mix_Chunk* excellentWorkSound;
extern Mix_Chunk* gameOverSound;
extern Mix_Chunk* hyperSound;
extern Mix_Chunk* shotSound;
extern Mix_Chunk* tockSound;
extern Mix_Music* gameMusic;
extern Mix_Music* menuMusic;

extern SDL_Joystick* joystick;

void detectJoysticks();
void loadFonts();
void loadAudio();
void loadIcons();
void loadImages();
