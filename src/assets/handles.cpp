/*
 * Defines the handles that resources.h declares, empty until they are filled at run time. The
 * sound handles are filled through their addresses, which chunkFiles and musicFiles hold.
 * soundEnabled starts false, so code testing it stays silent until loadAudio() succeeds.
 */
#include "assets/resources.h"

SDL_Surface* screen = nullptr;
Uint32 videoFlags = 0;

SDL_Surface* background = nullptr;
SDL_Surface* menuImage = nullptr;
SDL_Surface* hyperIcon = nullptr;
SDL_Surface* shotIcon = nullptr;

TTF_Font* smallFont = nullptr;
TTF_Font* mediumFont = nullptr;
TTF_Font* largeFont = nullptr;

bool soundEnabled = false;
Mix_Chunk* extraHealthSound = nullptr;
Mix_Chunk* superShootSound = nullptr;
Mix_Chunk* hyperspaceSound = nullptr;
Mix_Chunk* excellentWorkSound = nullptr;
Mix_Chunk* gameOverSound = nullptr;
Mix_Chunk* hyperSound = nullptr;
Mix_Chunk* shotSound = nullptr;
Mix_Chunk* tockSound = nullptr;
Mix_Music* gameMusic = nullptr;
Mix_Music* menuMusic = nullptr;

SDL_Joystick* joystick = nullptr;
