#include "Song.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "Instruments.h"

namespace music {

namespace {

constexpr double Step = Beat / 4;  // a sixteenth
constexpr double Bar = Beat * 4;
constexpr int DropBar = 4;
constexpr int ArpBar = 12;   // second half of the finale: arpeggio and harmony join
constexpr int ClosingBar = 20;
constexpr double GapStart = DropTime - 2 * Step;  // everything stops for the last eighth before the drop
constexpr double FadeStart = 37.0;

double At(int bar, double step = 0) { return bar * Bar + step * Step; }

// D minor, one chord a bar: Dm9, Bbmaj7, Gm7, A7. The A7 holds a suspended fourth (D) for its first half.
struct Chord {
  int root;
  int voicing[5];
};
const Chord Chords[4] = {
    {38, {50, 53, 57, 60, 64}},
    {34, {46, 50, 53, 57, 62}},
    {31, {43, 50, 53, 58, 62}},
    {33, {45, 52, 55, 61, 64}},
};
constexpr int LeadingTone = 61;  // C#4, a D4 while the A7 is suspended

bool IsDominantBar(int bar) { return bar % 4 == 3; }

int VoicingPitch(int bar, double step, int voice) {
  int pitch = Chords[bar % 4].voicing[voice];
  return IsDominantBar(bar) && pitch == LeadingTone && step < 8 ? pitch + 1 : pitch;
}

// Lead phrases on a sixteenth grid, as scale degrees of D minor counted from D4.
struct Motif {
  int step;
  int degree;
  int length;  // sixteenths
};
const Motif Call[] = {{0, 4, 3},  {3, 6, 3},  {6, 7, 4},  {10, 8, 2}, {12, 9, 4},
                       {16, 7, 6}, {22, 6, 2}, {24, 4, 4}, {28, 2, 2}, {30, 3, 2}};
const Motif Answer[] = {{32, 5, 3}, {35, 7, 3}, {38, 9, 4}, {42, 8, 2}, {44, 7, 4},
                         {48, 8, 6}, {54, 7, 2}, {56, 6, 4}, {60, 4, 4}};
const Motif Climb[] = {{32, 5, 3},  {35, 7, 3},  {38, 9, 4},  {42, 10, 2},
                        {44, 9, 4},  {48, 8, 4},  {52, 10, 4}, {56, 11, 8}};

int DegreePitch(int degree, bool dominant) {
  static const int scale[7] = {0, 2, 3, 5, 7, 8, 10};
  int pitch = 62 + 12 * (degree / 7) + scale[degree % 7];
  return dominant && degree % 7 == 6 ? pitch + 1 : pitch;  // raised seventh over the A7
}

// The highest chord tone a minor third to a sixth below `pitch`: a second voice that never rubs.
int HarmonyBelow(int pitch, int bar, double step) {
  for (int candidate = pitch - 3; candidate >= pitch - 9; --candidate) {
    for (int voice = 0; voice < 5; ++voice) {
      if ((VoicingPitch(bar, step, voice) - candidate) % 12 == 0) return candidate;
    }
  }
  return pitch - 12;
}

// Pads open up through the build-up, breathe slowly in the finale and close again on the last chord.
float PadCutoff(double time) {
  if (time < DropTime) return static_cast<float>(350 * std::pow(3000.0 / 350, time / DropTime));
  if (time >= At(ClosingBar)) return static_cast<float>(600 + 2400 * std::exp(-(time - At(ClosingBar)) / 0.8));
  double swell = std::sin(2 * 3.14159265358979 * (time - DropTime) / (4 * Bar));
  return static_cast<float>((time < At(ArpBar) ? 2300 : 3000) + 500 * swell);
}

struct Buses {
  explicit Buses(std::size_t frames)
      : drums(frames), snares(frames), cymbals(frames), riser(frames), bass(frames), pads(frames), lead(frames),
        arp(frames) {}
  StereoBuffer drums, snares, cymbals, riser, bass, pads, lead, arp;
  std::vector<double> kicks;  // finale kick times; the pumping follows them
};

void WriteBuildUp(Buses& buses) {
  for (int bar = 1; bar < DropBar; ++bar) {
    for (int beat = 0; beat < 4; ++beat) Kick(buses.drums, At(bar, beat * 4), 0.3f + 0.1f * bar, 0.2f);
    for (int step = 0; step < 16; ++step) {
      if (bar == DropBar - 1 && step >= 14) break;
      bool offbeat = step % 4 == 2;
      if (offbeat) Hat(buses.cymbals, At(bar, step), 0.14f + 0.04f * bar, 0.03f, 0.3f);
      else if (bar > 1 && step % 2 == 1) Hat(buses.cymbals, At(bar, step), 0.07f, 0.018f, 0.3f);
    }
  }
  // Snare roll: eighths, then sixteenths, then thirty-seconds, rising in level and pitch.
  std::vector<double> roll;
  for (int step = 0; step < 16; step += 2) roll.push_back(At(2, step));
  for (int step = 0; step < 12; ++step) roll.push_back(At(3, step));
  for (double step = 12; step < 14; step += 0.5) roll.push_back(At(3, step));
  for (double time : roll) {
    float progress = static_cast<float>((time - At(2)) / (GapStart - At(2)));
    Snare(buses.snares, time, 0.15f + 0.5f * std::pow(progress, 1.5f), 1 + 0.4f * progress);
  }
  Riser(buses.riser, At(1), GapStart, 1.0f);
}

void WriteFinaleDrums(Buses& buses) {
  for (int bar = DropBar; bar < ClosingBar; ++bar) {
    for (int beat = 0; beat < 4; ++beat) {
      double time = At(bar, beat * 4);
      Kick(buses.drums, time, 1.0f, 1.0f);
      buses.kicks.push_back(time);
      if (beat % 2 == 1) Snare(buses.snares, time, 0.8f, 1.0f);
    }
    for (int step = 0; step < 16; ++step) {
      if (step % 4 == 2) {
        if (bar >= ArpBar) Hat(buses.cymbals, At(bar, step), 0.2f, 0.13f, -0.25f);
        else Hat(buses.cymbals, At(bar, step), 0.24f, 0.035f, 0.3f);
      } else if (step % 2 == 1 && bar >= DropBar + 4) {
        Hat(buses.cymbals, At(bar, step), 0.09f, 0.02f, 0.3f);
      }
    }
    if ((bar - DropBar) % 4 == 0) Crash(buses.cymbals, At(bar), bar == DropBar ? 0.6f : 0.4f);
  }
  // Fills into the second half and into the closing hit.
  for (int step = 13; step < 16; ++step) Snare(buses.snares, At(ArpBar - 1, step), 0.25f + 0.08f * (step - 13), 1.1f);
  for (double step = 12.5; step < 16; step += 0.5) {
    Snare(buses.snares, At(ClosingBar - 1, step), 0.25f + 0.1f * static_cast<float>(step - 12), 1.15f);
  }
  Boom(buses.drums, DropTime, 0.75f);
  Kick(buses.drums, At(ClosingBar), 1.0f, 1.0f);
  buses.kicks.push_back(At(ClosingBar));
  Crash(buses.cymbals, At(ClosingBar), 0.6f);
  Boom(buses.drums, At(ClosingBar), 0.7f);
}

void WritePads(Buses& buses) {
  for (int bar = 0; bar < ClosingBar; ++bar) {
    bool buildUp = bar < DropBar;
    float attack = bar == 0 ? 1.6f : bar == DropBar ? 0.008f : buildUp ? 0.2f : 0.05f;
    float velocity = buildUp ? 0.55f + 0.1f * bar : 0.8f;
    // The chord before the drop must be gone by the gap, so it ends there with a short release.
    double end = bar == DropBar - 1 ? GapStart : At(bar + 1) + 0.03;
    float release = bar == DropBar - 1 ? 0.03f : 0.3f;
    for (int voice = 0; voice < 5; ++voice) {
      int first = VoicingPitch(bar, 0, voice);
      int second = VoicingPitch(bar, 8, voice);
      if (first == second) {
        Pad(buses.pads, {At(bar), end - At(bar), first, velocity}, attack, release, PadCutoff);
      } else {
        Pad(buses.pads, {At(bar), At(bar, 8) - At(bar), first, velocity}, attack, 0.05f, PadCutoff);
        Pad(buses.pads, {At(bar, 8), end - At(bar, 8), second, velocity}, 0.03f, release, PadCutoff);
      }
    }
  }
  for (int voice = 0; voice < 5; ++voice) {
    Pad(buses.pads, {At(ClosingBar), 1.0, Chords[0].voicing[voice], 0.9f}, 0.005f, 0.5f, PadCutoff);
  }
}

void WriteBass(Buses& buses) {
  for (int bar = DropBar; bar < ClosingBar; ++bar) {
    int root = Chords[bar % 4].root;
    for (int beat = 0; beat < 4; ++beat) {
      // Three sixteenths after each kick; the last one of the bar jumps an octave.
      for (int step = 1; step < 4; ++step) {
        int pitch = beat == 3 && step == 3 ? root + 12 : root;
        Bass(buses.bass, {At(bar, beat * 4 + step), 0.85 * Step, pitch, step == 1 ? 0.85f : 1.0f});
      }
    }
  }
  Bass(buses.bass, {At(ClosingBar), 1.2, Chords[0].root, 1.0f});
}

void WriteLead(Buses& buses) {
  auto play = [&buses](int phraseBar, const Motif& motif, bool harmony) {
    int bar = phraseBar + motif.step / 16;
    double step = motif.step % 16;
    int pitch = DegreePitch(motif.degree, IsDominantBar(bar));
    double time = At(bar, step);
    double length = motif.length * Step * 0.92;
    Lead(buses.lead, {time, length, pitch, 0.8f}, 0.08f);
    if (harmony) Lead(buses.lead, {time, length, HarmonyBelow(pitch, bar, step), 0.5f}, -0.3f);
  };
  for (int phrase = 0; phrase < 4; ++phrase) {
    int phraseBar = DropBar + 4 * phrase;
    bool harmony = phraseBar >= ArpBar;
    for (const Motif& motif : Call) play(phraseBar, motif, harmony);
    if (phrase % 2 == 0) {
      for (const Motif& motif : Answer) play(phraseBar, motif, harmony);
    } else {
      for (const Motif& motif : Climb) play(phraseBar, motif, harmony);
    }
  }
  Lead(buses.lead, {At(ClosingBar), 1.0, 74, 0.8f}, 0.08f);
  Lead(buses.lead, {At(ClosingBar), 1.0, 69, 0.5f}, -0.3f);
}

void WriteArpeggio(Buses& buses) {
  static const int order[8] = {0, 1, 2, 3, 4, 3, 2, 1};
  for (int bar = ArpBar; bar < ClosingBar; ++bar) {
    for (int step = 0; step < 16; ++step) {
      int pitch = VoicingPitch(bar, step, order[step % 8]) + 12;
      float velocity = step % 4 == 0 ? 0.7f : 0.5f;
      Pluck(buses.arp, {At(bar, step), 0.8 * Step, pitch, velocity}, step % 2 ? 0.45f : -0.45f);
    }
  }
}

// How far each frame is pulled down by the kicks: 1 at a kick, falling back over about a beat.
std::vector<float> PumpAmount(const std::vector<double>& kicks, std::size_t frames) {
  std::vector<float> amount(frames, 0.0f);
  const std::size_t length = FrameAt(0.45);
  for (double kick : kicks) {
    std::size_t start = FrameAt(kick);
    for (std::size_t i = 0; i < length && start + i < frames; ++i) {
      float t = static_cast<float>(i) / SampleRate;
      float shape = t < 0.005f ? t / 0.005f : std::exp(-(t - 0.005f) / 0.09f);
      amount[start + i] = std::max(amount[start + i], shape);
    }
  }
  return amount;
}

void Mix(StereoBuffer& to, const StereoBuffer& from, float gain, const std::vector<float>* pump = nullptr,
         float depth = 0) {
  for (std::size_t i = 0; i < to.Frames(); ++i) {
    float g = pump ? gain * (1 - depth * (*pump)[i]) : gain;
    to.left[i] += g * from.left[i];
    to.right[i] += g * from.right[i];
  }
}

// Keeps the pads out of the bass's range once the bass is playing.
void HighPassPads(StereoBuffer& pads) {
  Filter left, right;
  for (std::size_t i = 0; i < pads.Frames(); ++i) {
    if (i % 64 == 0) {
      float cutoff = static_cast<double>(i) / SampleRate < DropTime ? 40.0f : 170.0f;
      left.Set(cutoff, 0.0f);
      right.Set(cutoff, 0.0f);
    }
    pads.left[i] = left.Process(pads.left[i]).high;
    pads.right[i] = right.Process(pads.right[i]).high;
  }
}

// The silent eighth before the drop and the fade at the end.
float MasterGain(double time) {
  if (time >= GapStart && time < DropTime) {
    double closing = 1 - (time - GapStart) / 0.006;
    double opening = (time - (DropTime - 0.001)) / 0.001;
    return static_cast<float>(std::clamp(std::max(closing, opening), 0.0, 1.0));
  }
  if (time >= FadeEnd) return 0;
  if (time > FadeStart) return static_cast<float>(0.5 + 0.5 * std::cos(3.14159265358979 * (time - FadeStart) / (FadeEnd - FadeStart)));
  return 1;
}

void RemoveDc(std::vector<float>& channel) {
  const float pole = 1 - 2 * Pi * 8.0f / SampleRate;
  float lastInput = 0, lastOutput = 0;
  for (float& sample : channel) {
    float output = sample - lastInput + pole * lastOutput;
    lastInput = sample;
    lastOutput = output;
    sample = output;
  }
}

}  // namespace

StereoBuffer RenderSong() {
  const std::size_t frames = FrameAt(TrackLength);
  Buses buses(frames);
  WriteBuildUp(buses);
  WriteFinaleDrums(buses);
  WritePads(buses);
  WriteBass(buses);
  WriteLead(buses);
  WriteArpeggio(buses);
  HighPassPads(buses.pads);
  const std::vector<float> pump = PumpAmount(buses.kicks, frames);

  StereoBuffer mix(frames), reverbSend(frames), delaySend(frames);
  Mix(mix, buses.drums, 0.75f);
  Mix(mix, buses.snares, 1.1f);
  Mix(mix, buses.cymbals, 0.8f);
  Mix(mix, buses.riser, 0.35f);
  Mix(mix, buses.bass, 0.7f, &pump, 0.35f);
  Mix(mix, buses.pads, 0.45f, &pump, 0.6f);
  Mix(mix, buses.lead, 0.36f);
  Mix(mix, buses.arp, 0.6f, &pump, 0.4f);

  Mix(reverbSend, buses.snares, 0.3f);
  Mix(reverbSend, buses.cymbals, 0.15f);
  Mix(reverbSend, buses.riser, 0.4f);
  Mix(reverbSend, buses.pads, 0.35f, &pump, 0.6f);
  Mix(reverbSend, buses.lead, 0.3f);
  Mix(reverbSend, buses.arp, 0.3f);
  Mix(delaySend, buses.lead, 1.0f);
  Mix(delaySend, buses.arp, 0.4f);

  StereoBuffer echoes(frames);
  PingPongDelay(delaySend, echoes, 3 * Step, 0.45f, 0.3f);
  Mix(mix, echoes, 0.3f);
  Mix(reverbSend, echoes, 0.25f);
  StereoBuffer wet(frames);
  Reverb(reverbSend, wet, 0.84f, 0.35f);
  Mix(mix, wet, 0.18f);

  for (std::size_t i = 0; i < frames; ++i) {
    float gain = MasterGain(static_cast<double>(i) / SampleRate);
    mix.left[i] *= gain;
    mix.right[i] *= gain;
  }
  RemoveDc(mix.left);
  RemoveDc(mix.right);

  // Level the finale to a fixed loudness, then let the limiter catch the kick peaks.
  double energy = 0;
  const std::size_t from = FrameAt(DropTime), to = FrameAt(At(ClosingBar));
  for (std::size_t i = from; i < to; ++i) energy += mix.left[i] * mix.left[i] + mix.right[i] * mix.right[i];
  const double rms = std::sqrt(energy / (2.0 * static_cast<double>(to - from)));
  const float level = static_cast<float>(0.22 / rms);  // -13.2 dBFS
  for (std::size_t i = 0; i < frames; ++i) {
    mix.left[i] *= level;
    mix.right[i] *= level;
  }
  Limit(mix, 0.84f, 0.003, 0.08);  // -1.5 dBFS leaves room for the encoder's overshoot
  return mix;
}

}  // namespace music
