/*
 * Declares the voices the songs play, which share one signature so that a Track can take any of
 * them.
 */
#pragma once
#include "synth.h"

// The band: every function renders one note (see Instrument in sequencer.h).
Samples kickDrum(double hz, double held, double velocity);
// For the snare, the hat and the shaker, hz has no effect and held only helps to seed the noise.
Samples snareDrum(double hz, double held, double velocity);
Samples hiHat(double hz, double held, double velocity);
Samples shaker(double hz, double held, double velocity);
Samples drivingBass(double hz, double held, double velocity);
Samples softBass(double hz, double held, double velocity);
Samples pluck(double hz, double held, double velocity);
Samples squareLead(double hz, double held, double velocity);
Samples flute(double hz, double held, double velocity);
Samples warmPad(double hz, double held, double velocity);
Samples glassBell(double hz, double held, double velocity);
