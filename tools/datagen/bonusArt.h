#pragma once
#include "paint.h"

// The three pick-ups share one look: a glowing ring with sparks running
// round it and a sign in the middle. The HUD icons reuse ring and sign.
struct BonusLook {
    Rgb colour;
    Shape sign;  // drawn in a 20 by 20 box centred on the origin
};

const BonusLook& healthLook();
const BonusLook& shootLook();
const BonusLook& hyperLook();

// One frame of the pick-up; `phase` runs from 0 to 1 over the animation.
void drawBonus(const Canvas& canvas, const BonusLook& look, double phase);

// The HUD icon: the same ring and sign on a transparent canvas.
void drawBonusIcon(const Canvas& canvas, const BonusLook& look);
