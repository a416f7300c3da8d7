// The voices of the song. Each call renders one event (a drum hit or a note)
// and mixes it into a bus; times are seconds of track time. Noise voices seed
// themselves from their start frame, so repeated hits differ slightly but every
// render is identical.
#pragma once

#include "Synth.h"

namespace music {

struct Note {
  double time;     // s
  double length;   // s, gate
  int pitch;       // MIDI note number
  float velocity;  // 0..1
};

void Kick(StereoBuffer& bus, double time, float gain, float punch);  // punch 0 (soft thump) .. 1
void Snare(StereoBuffer& bus, double time, float gain, float pitch);   // pitch: tuning factor, 1 = normal
void Hat(StereoBuffer& bus, double time, float gain, float decay, float pan);  // decay in s
void Crash(StereoBuffer& bus, double time, float gain);
void Boom(StereoBuffer& bus, double time, float gain);  // sub sweep under an impact
// Noise swept up in pitch and level from `start`, cut off at `end`.
void Riser(StereoBuffer& bus, double start, double end, float gain);

// Detuned saw stack, wide in stereo; cutoffAt gives the low-pass cutoff (Hz) at a track time.
// attack and release in s (release is the time constant after the gate).
void Pad(StereoBuffer& bus, const Note& note, float attack, float release, float (*cutoffAt)(double time));
void Bass(StereoBuffer& bus, const Note& note);
void Lead(StereoBuffer& bus, const Note& note, float pan);
void Pluck(StereoBuffer& bus, const Note& note, float pan);

}  // namespace music
