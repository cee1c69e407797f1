#pragma once

// Flips between window and full screen (key F, in every state); keeps the
// old mode if the new one cannot be set, and ends the program if neither
// can. The new mode starts blank, so it repaints what the state shows.
void toggleVideoMode();
