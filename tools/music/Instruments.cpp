/*
 * Synthesises the song's sounds sample by sample and adds them to a bus. A voice turns its time
 * into a start frame, sets up its oscillators, noise and filters as locals, then loops over its
 * length, shaping the signal with exponential decays or an Adsr before bus.Add. The voices here
 * keep no state of their own between calls, so overlapping events simply sum. Drums take plain
 * parameters, while the pitched voices take a Note and size their loop from the envelope, not from
 * the gate alone.
 */
#include "Instruments.h"

#include <cmath>

namespace music {

namespace {

constexpr float Rate = static_cast<float>(SampleRate);

// The salt keeps two voices that start on the same frame from sharing a seed.
std::uint32_t SeedAt(std::size_t frame, std::uint32_t salt) {
  return static_cast<std::uint32_t>(frame) * 2654435761u ^ salt;
}

float Cents(float cents) { return std::exp2(cents / 1200.0f); }

// Filter coefficients cost a tan(); refreshing them every few frames is inaudible.
constexpr std::size_t ControlInterval = 16;

}  // namespace

// The falling pitch makes the thump: with punch 1 the sine starts at 349 Hz and settles towards 44
// Hz. norm divides out tanh(drive), so more punch adds saturation without lifting the body's peak
// above 1.
void Kick(StereoBuffer& bus, double time, float gain, float punch) {
  const std::size_t start = FrameAt(time);
  const std::size_t length = FrameAt(0.55);
  Noise noise(SeedAt(start, 0x4b1c));
  float phase = 0;
  const float drive = 1.4f + punch;
  const float norm = 1 / std::tanh(drive);
  for (std::size_t i = 0; i < length; ++i) {
    float t = i / Rate;
    float frequency = 44 + 125 * std::exp(-t / 0.028f) + 180 * punch * std::exp(-t / 0.004f);
    // Phase is accumulated in cycles because the frequency changes every frame; frequency times t
    // would give a different pitch curve. One subtraction is enough while frequency stays below
    // Rate.
    phase += frequency / Rate;
    if (phase >= 1) phase -= 1;
    float amplitude = std::min(1.0f, t / 0.0015f) * (0.55f * std::exp(-t / 0.07f) + 0.45f * std::exp(-t / 0.28f));
    float body = std::tanh(drive * std::sin(2 * Pi * phase) * amplitude) * norm;
    float click = 0.25f * punch * noise.Next() * std::exp(-t / 0.0025f);
    float value = gain * (body + click);
    bus.Add(start + i, value, value);
  }
}

// pitch scales the body and both filter cutoffs together. The two sides take alternate draws from
// one noise source, so the hiss is wide while the body stays in the centre.
void Snare(StereoBuffer& bus, double time, float gain, float pitch) {
  const std::size_t start = FrameAt(time);
  const std::size_t length = FrameAt(0.45);
  Noise noise(SeedAt(start, 0x5a4e));
  Filter left, right;
  left.Set(1100 * pitch, 0.1f);
  right.Set(1300 * pitch, 0.1f);
  float phase = 0;
  for (std::size_t i = 0; i < length; ++i) {
    float t = i / Rate;
    phase += (165 + 60 * std::exp(-t / 0.02f)) * pitch / Rate;
    if (phase >= 1) phase -= 1;
    float body = 0.55f * std::sin(2 * Pi * phase) * std::exp(-t / 0.045f);
    // Three quick bursts in front of the tail give it a clap's smear.
    float burst = 0;
    // The bursts overlap: at 19 ms the sum is 1 + 0.135 + 0.022.
    for (float offset : {0.0f, 0.009f, 0.019f}) {
      if (t >= offset) burst += std::exp(-(t - offset) / 0.005f);
    }
    float envelope = 0.45f * burst + 0.75f * std::exp(-t / 0.13f);
    float l = left.Process(noise.Next()).high;
    float r = right.Process(noise.Next()).high;
    bus.Add(start + i, gain * (body + envelope * l), gain * (body + envelope * r));
  }
}

void Hat(StereoBuffer& bus, double time, float gain, float decay, float pan) {
  const std::size_t start = FrameAt(time);
  // After seven time constants the level is about 0.001, so the cut is hard to hear. A decay of
  // 0.035 s gives 0.245 s.
  const std::size_t length = FrameAt(decay * 7);
  Noise noise(SeedAt(start, 0x4a7));
  Filter filter;
  filter.Set(7500, 0.25f);
  float l, r;
  PanGains(pan, l, r);
  for (std::size_t i = 0; i < length; ++i) {
    float t = i / Rate;
    float value = gain * filter.Process(noise.Next()).high * std::min(1.0f, t / 0.0005f) * std::exp(-t / decay);
    bus.Add(start + i, l * value, r * value);
  }
}

void Crash(StereoBuffer& bus, double time, float gain) {
  const std::size_t start = FrameAt(time);
  const std::size_t length = FrameAt(4.5);
  Noise noiseLeft(SeedAt(start, 0xc1a5)), noiseRight(SeedAt(start, 0xc1a6));
  // Inharmonic square partials give the metallic colour plain noise lacks.
  const float partials[6] = {587, 845, 1173, 1529, 2117, 3203};
  Oscillator bells[6];
  Filter left, right, metal;
  left.Set(3200, 0.2f);
  right.Set(3600, 0.2f);
  metal.Set(4200, 0.3f);
  for (std::size_t i = 0; i < length; ++i) {
    float t = i / Rate;
    float ring = 0;
    for (int p = 0; p < 6; ++p) ring += bells[p].Pulse(partials[p], 0.5f);
    ring = metal.Process(ring / 6).high;
    // The fast half makes the hit and the slow half the wash: after 0.5 s they stand at about 0.01
    // and 0.34.
    float envelope = std::min(1.0f, t / 0.001f) * (0.5f * std::exp(-t / 0.12f) + 0.5f * std::exp(-t / 1.3f));
    float l = left.Process(noiseLeft.Next()).high + 0.6f * ring;
    float r = right.Process(noiseRight.Next()).high + 0.6f * ring;
    bus.Add(start + i, gain * envelope * l, gain * envelope * r);
  }
}

// The sine falls from 80 Hz towards 34 Hz. Unlike in Kick, the envelope comes after tanh, so the
// tone stays equally saturated as it fades.
void Boom(StereoBuffer& bus, double time, float gain) {
  const std::size_t start = FrameAt(time);
  const std::size_t length = FrameAt(2.5);
  float phase = 0;
  for (std::size_t i = 0; i < length; ++i) {
    float t = i / Rate;
    phase += (34 + 46 * std::exp(-t / 0.12f)) / Rate;
    if (phase >= 1) phase -= 1;
    float envelope = std::min(1.0f, t / 0.002f) * std::exp(-t / 0.6f);
    float value = gain * std::tanh(1.5f * std::sin(2 * Pi * phase)) * envelope;
    bus.Add(start + i, value, value);
  }
}

// end must not lie before start: length is unsigned and would wrap to a huge count.
void Riser(StereoBuffer& bus, double start, double end, float gain) {
  const std::size_t first = FrameAt(start);
  const std::size_t length = FrameAt(end) - first;
  Noise noiseLeft(SeedAt(first, 0x715e)), noiseRight(SeedAt(first, 0x715f));
  Filter left, right;
  for (std::size_t i = 0; i < length; ++i) {
    float progress = static_cast<float>(i) / length;
    if (i % ControlInterval == 0) {
      // An exponential sweep covers equal octaves in equal time: 250 Hz at the start, 1500 Hz
      // halfway and 9000 Hz at the end.
      float cutoff = 250 * std::pow(36.0f, progress);
      left.Set(cutoff, 0.55f);
      right.Set(cutoff * 1.06f, 0.55f);
    }
    // Ramps the last 4 ms down, because the level peaks there and a hard stop would click.
    float fade = std::min(1.0f, (length - i) / (0.004f * Rate));
    float level = gain * progress * progress * fade;
    bus.Add(first + i, level * left.Process(noiseLeft.Next()).band, level * right.Process(noiseRight.Next()).band);
  }
}

void Pad(StereoBuffer& bus, const Note& note, float attack, float release, float (*cutoffAt)(double time)) {
  const Adsr envelope{attack, 0.8f, 0.85f, release};
  const std::size_t start = FrameAt(note.time);
  const std::size_t length = FrameAt(envelope.Length(static_cast<float>(note.length)));
  const float frequency = NoteFrequency(note.pitch);
  // Each side gets its own detune pair around a shared centre voice, so the stack beats differently left and right.
  const float detuneLeft[3] = {Cents(-11), 1, Cents(6)};
  const float detuneRight[3] = {Cents(-6), 1, Cents(11)};
  // The pitch serves as salt, so the notes of a chord, which share a start frame, get different
  // seeds for their phases.
  Noise phases(SeedAt(start, static_cast<std::uint32_t>(note.pitch)));
  Oscillator left[3], right[3];
  for (int v = 0; v < 3; ++v) {
    left[v] = Oscillator(0.5f + 0.5f * phases.Next());
    right[v] = v == 1 ? left[v] : Oscillator(0.5f + 0.5f * phases.Next());  // the centre voice is shared
  }
  Filter filterLeft, filterRight;
  for (std::size_t i = 0; i < length; ++i) {
    float t = i / Rate;
    if (i % ControlInterval == 0) {
      // Takes track time, not time since the note began, so overlapping chords follow one common
      // sweep. The first frame has i = 0, which sets the filters before they process anything.
      float cutoff = cutoffAt(note.time + t);
      filterLeft.Set(cutoff, 0.15f);
      filterRight.Set(cutoff * 1.04f, 0.15f);
    }
    float l = 0, r = 0;
    for (int v = 0; v < 3; ++v) {
      l += left[v].Saw(frequency * detuneLeft[v]);
      r += right[v].Saw(frequency * detuneRight[v]);
    }
    float level = note.velocity * envelope.Level(t, static_cast<float>(note.length)) / 3;
    bus.Add(start + i, level * filterLeft.Process(l).low, level * filterRight.Process(r).low);
  }
}

void Bass(StereoBuffer& bus, const Note& note) {
  const Adsr envelope{0.003f, 0.12f, 0.8f, 0.02f};
  const std::size_t start = FrameAt(note.time);
  const std::size_t length = FrameAt(envelope.Length(static_cast<float>(note.length)));
  const float frequency = NoteFrequency(note.pitch);
  Oscillator saw, sub;
  Filter filter;
  for (std::size_t i = 0; i < length; ++i) {
    float t = i / Rate;
    if (i % ControlInterval == 0) filter.Set(170 + 1500 * note.velocity * std::exp(-t / 0.07f), 0.35f);
    // The sub sine bypasses the filter, so its level holds while the cutoff falls, at velocity 1
    // from 1670 Hz towards 170 Hz.
    float tone = 0.6f * filter.Process(saw.Saw(frequency)).low + 0.65f * sub.Sine(frequency);
    float value = note.velocity * envelope.Level(t, static_cast<float>(note.length)) * std::tanh(1.3f * tone);
    bus.Add(start + i, value, value);
  }
}

void Lead(StereoBuffer& bus, const Note& note, float pan) {
  const Adsr envelope{0.006f, 0.25f, 0.7f, 0.12f};
  const std::size_t start = FrameAt(note.time);
  const std::size_t length = FrameAt(envelope.Length(static_cast<float>(note.length)));
  const float frequency = NoteFrequency(note.pitch);
  Oscillator saw, pulse(0.3f), vibrato;
  Filter filter;
  float l, r;
  PanGains(pan, l, r);
  for (std::size_t i = 0; i < length; ++i) {
    float t = i / Rate;
    if (i % ControlInterval == 0) filter.Set(1900 + 3800 * std::exp(-t / 0.22f), 0.2f);
    // Vibrato fades in after the attack, as a player would add it on a held note.
    float depth = 0.18f * std::min(1.0f, std::max(0.0f, (t - 0.18f) / 0.25f));
    // depth is in semitones, hence the division by 12: the full 0.18 lifts 440 Hz to about 444.6
    // Hz. It is 0 until 0.18 s and full at 0.43 s, so short notes stay straight. Both oscillators
    // share the bend, which keeps them 8 cents apart.
    float bend = std::exp2(depth * vibrato.Sine(5.6f) / 12);
    float tone = 0.5f * saw.Saw(frequency * bend * Cents(4)) + 0.5f * pulse.Pulse(frequency * bend * Cents(-4), 0.42f);
    float value = note.velocity * envelope.Level(t, static_cast<float>(note.length)) * filter.Process(tone).low;
    bus.Add(start + i, l * value, r * value);
  }
}

void Pluck(StereoBuffer& bus, const Note& note, float pan) {
  const Adsr envelope{0.002f, 0.13f, 0.0f, 0.08f};
  const std::size_t start = FrameAt(note.time);
  const std::size_t length = FrameAt(envelope.Length(static_cast<float>(note.length)));
  const float frequency = NoteFrequency(note.pitch);
  Oscillator saw, pulse(0.5f);
  Filter filter;
  float l, r;
  PanGains(pan, l, r);
  for (std::size_t i = 0; i < length; ++i) {
    float t = i / Rate;
    // The quick fall from 5700 Hz towards 500 Hz gives a bright attack and a dull tail.
    if (i % ControlInterval == 0) filter.Set(500 + 5200 * std::exp(-t / 0.05f), 0.3f);
    float tone = 0.5f * saw.Saw(frequency) + 0.5f * pulse.Pulse(frequency * Cents(7), 0.25f);
    float value = note.velocity * envelope.Level(t, static_cast<float>(note.length)) * filter.Process(tone).low;
    bus.Add(start + i, l * value, r * value);
  }
}

}  // namespace music
