#pragma once

// The menu screen: the menu image over the whole screen, flipped.
void drawMenu();
