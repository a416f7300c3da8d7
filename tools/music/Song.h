// The arrangement of "ilyen": a four-bar build-up that stops dead for an eighth
// note, a drop at 7.37 s (the cut to the last scene), sixteen bars of finale and
// a closing hit that rings out before the demo ends at track time 38.37 s.
// Tempo is chosen so the drop lands on the downbeat of bar 5 (about 130.3 BPM).
#pragma once

#include "Synth.h"

namespace music {

constexpr double Beat = 7.37 / 16;  // s
constexpr double DropTime = 7.37;   // s, start of the finale
constexpr double FadeEnd = 38.15;   // s, silent from here
constexpr double TrackLength = 38.6;  // s

// The finished master: mixed, free of DC, levelled and limited below -1 dBFS.
StereoBuffer RenderSong();

}  // namespace music
