#pragma once
#include <vector>

#include "synth.h"

// One note of a track: when it starts and how long it is held, in beats.
struct NoteEvent {
    double beat;
    double beats;
    double pitch;     // MIDI note number; drums ignore it
    double velocity;  // 0 to 1
};

// Renders one note held for `heldSeconds`; the sound may ring on after it.
using Instrument = Samples (*)(double hz, double heldSeconds, double velocity);

struct Track {
    Instrument instrument;
    double pan;  // -1 left to 1 right
    double gain;
    std::vector<NoteEvent> notes;
};

struct Song {
    double bpm;
    int bars;
    int beatsPerBar;
    std::vector<Track> tracks;
    double echoBeats;     // delay of the echo, in beats
    double echoFeedback;  // how much of each echo comes back
    double echoLevel;     // how loud the echoes sit under the dry sound
};

struct StereoLoop {
    Samples left, right;
};

// Renders the song as a loop of exactly its bars: anything that rings past
// the end, echoes included, is folded back onto the start, so the last
// sample runs straight into the first.
StereoLoop renderLoop(const Song& song);

int loopLength(const Song& song);
