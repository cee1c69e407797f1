/*
 * Renders a song into a stereo buffer exactly one loop long. Each note is synthesised once and
 * mixed into both sides by its track's pan and gain, with positions past the end wrapping to the
 * start. Echoes are then computed from the complete dry mix, so they wrap as well.
 */
#include "sequencer.h"

#include <cmath>

namespace {
constexpr int echoLaps = 3;  // enough laps for the echo's feedback to settle into a cycle

// The modulo lets a voice wrap more than once: in a loop of 10, sample 3 of a voice starting at 8
// lands on 1.
void addWrapped(Samples& loop, const Samples& voice, int start, double gain) {
    const int n = static_cast<int>(loop.size());
    for (size_t i = 0; i < voice.size(); ++i) loop[(start + i) % n] += static_cast<float>(voice[i] * gain);
}

// A feedback echo run round the loop until it is periodic.
Samples circularEcho(const Samples& dry, int delay, double feedback) {
    const int n = static_cast<int>(dry.size());
    Samples wet(n, 0.0f);
    // The first samples read echoes from the loop's end, which hold the previous lap's values.
    // Reducing delay first keeps the index in range even when it exceeds the loop.
    for (int lap = 0; lap < echoLaps; ++lap)
        for (int i = 0; i < n; ++i) wet[i] = static_cast<float>(dry[i] + feedback * wet[(i - delay % n + n) % n]);
    // Leaves only the echoes, so echoLevel does not change the dry sound.
    for (int i = 0; i < n; ++i) wet[i] -= dry[i];
    return wet;
}
}  // namespace

int loopLength(const Song& song) { return samplesFor(song.bars * song.beatsPerBar * 60.0 / song.bpm); }

StereoLoop renderLoop(const Song& song) {
    const int length = loopLength(song);
    const double secondsPerBeat = 60.0 / song.bpm;
    StereoLoop loop{Samples(length, 0.0f), Samples(length, 0.0f)};
    for (const Track& track : song.tracks) {
        // Equal-power panning.
        const double angle = (track.pan + 1.0) * M_PI / 4.0;
        // Pan -1 gives angle 0 and the left side only; pan 0 gives about 0.707 on both sides.
        const double leftGain = std::cos(angle) * track.gain;
        const double rightGain = std::sin(angle) * track.gain;
        for (const NoteEvent& note : track.notes) {
            const Samples voice = track.instrument(noteHz(note.pitch), note.beats * secondsPerBeat, note.velocity);
            const int start = samplesFor(note.beat * secondsPerBeat) % length;
            addWrapped(loop.left, voice, start, leftGain);
            addWrapped(loop.right, voice, start, rightGain);
        }
    }
    // The echo on each side has its own delay, for width.
    const int delay = samplesFor(song.echoBeats * secondsPerBeat);
    // Both echoes are taken before either side is changed, so neither contains the other.
    const Samples leftEcho = circularEcho(loop.left, delay, song.echoFeedback);
    const Samples rightEcho =
        circularEcho(loop.right, delay + samplesFor(0.5 * secondsPerBeat), song.echoFeedback);
    // The echoes cross over: the left side gets the right one's and the reverse.
    for (int i = 0; i < length; ++i) {
        loop.left[i] += static_cast<float>(song.echoLevel * rightEcho[i]);
        loop.right[i] += static_cast<float>(song.echoLevel * leftEcho[i]);
    }
    return loop;
}
