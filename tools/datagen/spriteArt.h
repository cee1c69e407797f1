#pragma once
#include "game/playfield.h"
#include "paint.h"

// Draws frame `frame` of a set of `frameCount` frames on a black canvas of
// the set's declared size. Angles follow the game: degrees counter-clockwise
// from pointing right.
using FrameArt = void (*)(const Canvas& canvas, int frame, int frameCount);

void drawShipFrame(const Canvas& canvas, int frame, int frameCount);
void drawThrustShipFrame(const Canvas& canvas, int frame, int frameCount);
void drawAlienFrame(const Canvas& canvas, int frame, int frameCount);
void drawDumbAlienFrame(const Canvas& canvas, int frame, int frameCount);
void drawPlayerBullet(const Canvas& canvas, int frame, int frameCount);
void drawAlienBullet(const Canvas& canvas, int frame, int frameCount);
void drawHealthBonusFrame(const Canvas& canvas, int frame, int frameCount);
void drawShootBonusFrame(const Canvas& canvas, int frame, int frameCount);
void drawHyperBonusFrame(const Canvas& canvas, int frame, int frameCount);

// The ship and the alien drawn round the origin of the current transform,
// facing +x; the frames above and the menu's large mascots both use them.
void drawShipLook(const Canvas& canvas, bool thrusting);
void drawAlienLook(const Canvas& canvas, bool stunned);

// Frame k of a rotating set faces k * degreesPerFrame, as the game draws it.

// Moves the origin to the canvas centre and turns the drawing so that +x
// points along `degrees`, counter-clockwise as seen on the screen.
void faceAlong(cairo_t* cr, const Canvas& canvas, double degrees);
