/*
 * Composes the game's two music loops as lists of notes; no sound is rendered here. Each song
 * function creates its tracks, walks the bars to add drums, bass and chords from a repeating
 * progression, lays melody phrases on top and returns the tracks together in a Song. Note
 * positions are in beats from the start of the song, and bars count from 0. Sections are chosen by
 * bar number in several helpers, so moving a section means changing those ranges together.
 */
#include "music.h"

#include <initializer_list>

#include "instruments.h"
#include "rng.h"

namespace {
struct Chord {
    int root;                // bass note
    std::vector<int> tones;  // voicing for pads and arpeggios
};

// A phrase of a melody: notes placed within bars counted from the phrase start.
struct PhraseNote {
    int bar;
    // beat is the start within the bar, counted from 0, and beats is the length.
    double beat, beats;
    int pitch;
};

void addPhrase(Track& track, int firstBar, int beatsPerBar, std::initializer_list<PhraseNote> phrase,
               int transpose = 0, double velocity = 0.9) {
    // Positions become absolute beats: in a phrase placed at bar 8, a note at bar 1, beat 1.5
    // lands on (8 + 1) * 4 + 1.5 = 37.5.
    for (const PhraseNote& n : phrase)
        track.notes.push_back({(firstBar + n.bar) * beatsPerBar + n.beat, n.beats,
                               static_cast<double>(n.pitch + transpose), velocity});
}

// Both ends count, so 8 to 15 is eight bars.
bool inRange(int bar, int first, int last) { return bar >= first && bar <= last; }

// ---- The game track: A minor, 126 beats a minute, 32 bars of four beats.
constexpr double gameTempo = 126.0;
constexpr int gameBars = 32;

// Eight chords, one per bar, go round four times in the 32 bars. The last one, on E with a G sharp
// (56), pulls back to the A minor that opens the next round.
const std::vector<Chord>& gameProgression() {
    static const std::vector<Chord> chords = {
        {45, {57, 60, 64, 69}}, {45, {57, 60, 64, 72}}, {41, {57, 60, 65, 69}}, {43, {55, 59, 62, 67}},
        {45, {57, 60, 64, 69}}, {45, {57, 60, 64, 72}}, {38, {57, 62, 65, 69}}, {40, {56, 59, 64, 68}},
    };
    return chords;
}

// Eight bars written to the progression, so firstBar should be a multiple of 8 for the tune to
// meet its chords.
void gameMelodyA(Track& lead, int firstBar, int transpose) {
    // clang-format off
    addPhrase(lead, firstBar, 4,
              {{0, 0, 1.5, 69}, {0, 1.5, 0.5, 72}, {0, 2, 1, 76}, {0, 3, 1, 74},
               {1, 0, 1.5, 72}, {1, 1.5, 0.5, 71}, {1, 2, 2, 69},
               {2, 0, 1.5, 72}, {2, 1.5, 0.5, 77}, {2, 2, 1, 76}, {2, 3, 1, 72},
               {3, 0, 1.5, 74}, {3, 1.5, 0.5, 71}, {3, 2, 2, 67},
               {4, 0, 1, 69}, {4, 1, 0.5, 72}, {4, 1.5, 0.5, 76}, {4, 2, 1, 81}, {4, 3, 1, 79},
               {5, 0, 1.5, 76}, {5, 1.5, 0.5, 74}, {5, 2, 2, 72},
               {6, 0, 1, 74}, {6, 1, 1, 77}, {6, 2, 1, 81}, {6, 3, 1, 77},
               {7, 0, 2, 76}, {7, 2, 1, 80}, {7, 3, 1, 83}},
              transpose);
    // clang-format on
}

// Longer notes at a lower velocity than melody A, to suit the thinner breakdown they are played
// over.
void gameMelodyB(Track& lead, int firstBar) {
    // clang-format off
    addPhrase(lead, firstBar, 4,
              {{0, 0, 3.5, 76}, {0, 3.5, 0.5, 74},
               {1, 0, 2, 72}, {1, 2, 2, 74},
               {2, 0, 3.5, 77}, {2, 3.5, 0.5, 76},
               {3, 0, 2, 74}, {3, 2, 2, 71},
               {4, 0, 3, 76}, {4, 3, 1, 72},
               {5, 0, 4, 69},
               {6, 0, 2, 74}, {6, 2, 2, 77},
               {7, 0, 4, 76}},
              0, 0.75);
    // clang-format on
}

void gameDrums(Track& kick, Track& snare, Track& hats, int bar) {
    const double b = bar * 4.0;
    const bool breakdown = inRange(bar, 16, 23);
    for (int beat = 0; beat < 4; ++beat) {
        // In the breakdown only beats 0 and 2 keep their kick.
        if (!breakdown || beat % 2 == 0) kick.notes.push_back({b + beat, 0.5, 0, 1.0});
    }
    const bool backbeat = inRange(bar, 8, 15) || inRange(bar, 24, 31);
    if (backbeat) {
        snare.notes.push_back({b + 1, 0.5, 0, 0.9});
        snare.notes.push_back({b + 3, 0.5, 0, 0.9});
    }
    // Fills lead into the next section; the last one runs into bar 1.
    if (bar == 7 || bar == 15 || bar == 31) {
        // Eight sixteenths fill the last two beats and swell from 0.4 to 0.4 + 0.07 * 7 = 0.89.
        for (int s = 0; s < 8; ++s) snare.notes.push_back({b + 2 + s * 0.25, 0.25, 0, 0.4 + 0.07 * s});
    }
    // The quiet in-between hats drop out in bars 15 and 31, leaving room for the snare fill.
    const bool sixteenths = backbeat && !(bar == 15 || bar == 31);
    for (int s = 0; s < 16; ++s) {
        // Steps 2, 6, 10 and 14 fall halfway between the beats, so these hats answer the kick.
        const bool offbeat = s % 4 == 2;
        if (offbeat)
            hats.notes.push_back({b + s * 0.25, 0.25, 0, 0.55});
        else if (sixteenths && s % 2 == 1)
            hats.notes.push_back({b + s * 0.25, 0.25, 0, 0.25});
    }
}

void gameBass(Track& bass, int bar, const Chord& chord) {
    const double b = bar * 4.0;
    if (inRange(bar, 16, 23)) {
        for (int half = 0; half < 2; ++half) bass.notes.push_back({b + half * 2, 1.8, double(chord.root), 0.8});
        return;
    }
    // Offsets in semitones for the eight eighth notes. The octave leaps at 2 and 6 fall on beats 1
    // and 3, where the snare's backbeat sits.
    const int steps[] = {0, 0, 12, 0, 0, 0, 12, 0};
    for (int e = 0; e < 8; ++e)
        bass.notes.push_back({b + e * 0.5, 0.4, double(chord.root + steps[e]), e % 2 == 0 ? 1.0 : 0.7});
}

void gameArp(Track& arp, int bar, const Chord& chord) {
    // Indices into the chord's tones; they reach 3, so a chord needs at least four tones.
    const int order[] = {0, 1, 2, 3, 2, 1, 0, 1, 2, 3, 2, 1, 0, 1, 3, 2};
    for (int s = 0; s < 16; ++s)
        arp.notes.push_back(
            {bar * 4.0 + s * 0.25, 0.2, double(chord.tones[order[s]] + 12), s % 4 == 0 ? 0.8 : 0.55});
}

// ---- The menu track: C major, 88 beats a minute, 24 bars of four beats.
constexpr double menuTempo = 88.0;
constexpr int menuBars = 24;

// Four chords, one per bar, so the 24 bars hold six rounds.
const std::vector<Chord>& menuProgression() {
    static const std::vector<Chord> chords = {
        {48, {59, 64, 67, 72}},
        {45, {60, 64, 67, 71}},
        {41, {57, 60, 64, 69}},
        {43, {59, 62, 64, 67}},
    };
    return chords;
}

// Both variants last four bars, one round of the progression. Variant 1 ends on 71, a semitone
// below the C that the next round starts from.
void menuMelody(Track& flute, int firstBar, int variant) {
    if (variant == 0) {
        // clang-format off
        addPhrase(flute, firstBar, 4,
                  {{0, 0, 2, 76}, {0, 2, 1, 79}, {0, 3, 1, 76},
                   {1, 0, 3, 72}, {1, 3, 1, 74},
                   {2, 0, 2, 76}, {2, 2, 2, 81},
                   {3, 0, 4, 79}},
                  0, 0.7);
        // clang-format on
    } else {
        // clang-format off
        addPhrase(flute, firstBar, 4,
                  {{0, 0, 1, 79}, {0, 1, 1, 81}, {0, 2, 2, 83},
                   {1, 0, 2, 84}, {1, 2, 2, 79},
                   {2, 0, 1, 77}, {2, 1, 1, 76}, {2, 2, 2, 72},
                   {3, 0, 3, 74}, {3, 3, 1, 71}},
                  0, 0.7);
        // clang-format on
    }
}

void menuBells(Track& bells, int bar, const Chord& chord, Rng& rng) {
    // A loose pattern of eighth notes over the chord, some left out.
    for (int e = 0; e < 8; ++e) {
        // Only the off-beat eighths draw a number here, as && skips the draw for the others. The
        // order of draws decides the whole pattern, so an extra one would change the bells that
        // follow.
        if (e % 2 == 1 && rng.unit() < 0.45) continue;
        // The index stays within the chord as long as unit() is below 1.
        const int tone = chord.tones[static_cast<int>(rng.unit() * chord.tones.size())];
        bells.notes.push_back({bar * 4.0 + e * 0.5, 0.5, double(tone + 12), 0.35 + 0.2 * rng.unit()});
    }
}
}  // namespace

Song makeGameSong() {
    Track kick{kickDrum, 0.0, 0.9, {}};
    Track snare{snareDrum, 0.1, 0.45, {}};
    Track hats{hiHat, 0.35, 0.22, {}};
    Track bass{drivingBass, 0.0, 0.42, {}};
    Track arp{pluck, -0.35, 0.13, {}};
    Track lead{squareLead, 0.15, 0.2, {}};
    Track pad{warmPad, -0.2, 0.13, {}};
    const auto& chords = gameProgression();
    for (int bar = 0; bar < gameBars; ++bar) {
        const Chord& chord = chords[bar % chords.size()];
        gameDrums(kick, snare, hats, bar);
        gameBass(bass, bar, chord);
        // The arpeggio rests while melody A makes its first entry, then returns under the
        // breakdown.
        if (!inRange(bar, 8, 15)) gameArp(arp, bar, chord);
        if (bar >= 16)
            for (int tone : chord.tones) pad.notes.push_back({bar * 4.0, 4.0, double(tone), 0.8});
    }
    // The lead stays silent for eight bars, then plays melody A, melody B over the breakdown, and
    // A again an octave higher up to the loop's end.
    gameMelodyA(lead, 8, 0);
    gameMelodyB(lead, 16);
    gameMelodyA(lead, 24, 12);
    return {gameTempo, gameBars, 4, {kick, snare, hats, bass, arp, lead, pad}, 0.75, 0.3, 0.25};
}

Song makeMenuSong() {
    Track pad{warmPad, 0.0, 0.16, {}};
    Track bass{softBass, 0.0, 0.42, {}};
    Track bells{glassBell, 0.4, 0.18, {}};
    Track melody{flute, -0.25, 0.3, {}};
    Track shakes{shaker, -0.5, 0.1, {}};
    // The generator starts from a fixed seed in each call, so the bells come out the same on every
    // run.
    Rng rng(0x4D454E55);
    const auto& chords = menuProgression();
    for (int bar = 0; bar < menuBars; ++bar) {
        const Chord& chord = chords[bar % chords.size()];
        for (int tone : chord.tones) pad.notes.push_back({bar * 4.0, 4.0, double(tone), 0.8});
        bass.notes.push_back({bar * 4.0, 2.5, double(chord.root), 0.9});
        // The second bass note is a fifth above the root and softer, entering on beat 2.5 just as
        // the first ends.
        bass.notes.push_back({bar * 4.0 + 2.5, 1.5, double(chord.root + 7), 0.6});
        // The layers build up: pad and bass alone for four bars, bells from bar 4, the flute from
        // bar 8 and the shaker in bars 12 to 19.
        if (bar >= 4) menuBells(bells, bar, chord, rng);
        if (inRange(bar, 12, 19))
            for (int e = 0; e < 8; ++e) shakes.notes.push_back({bar * 4.0 + e * 0.5, 0.5, 0, e % 2 ? 0.6 : 0.35});
    }
    menuMelody(melody, 8, 0);
    menuMelody(melody, 12, 1);
    menuMelody(melody, 16, 0);
    menuMelody(melody, 20, 1);
    return {menuTempo, menuBars, 4, {pad, bass, bells, melody, shakes}, 1.5, 0.35, 0.3};
}
