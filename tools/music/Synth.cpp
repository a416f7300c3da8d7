/*
 * Turns per-sample arithmetic into the sounds and effects of a render. Sources, envelope and
 * filter are stepped once per output frame, each carrying its phase or memory from one call to the
 * next, so calls must follow time order. The echo and reverb read a whole input buffer and add
 * only their wet signal to a separate output buffer. The limiter instead rewrites its buffer in
 * place, and needs the complete mix because it looks ahead.
 */
#include "Synth.h"

#include <algorithm>
#include <cmath>
#include <deque>

namespace music {

// Rounds to the nearest frame, so 0.5 s gives 22050. Negative times become frame 0, because
// converting them to an unsigned index would not give a usable position.
std::size_t FrameAt(double seconds) {
  return seconds <= 0 ? 0 : static_cast<std::size_t>(std::llround(seconds * SampleRate));
}

float NoteFrequency(int midiNote) { return 440.0f * std::exp2((midiNote - 69) / 12.0f); }

// Only the side being panned away from is turned down: pan 0.5 gives left 0.5 and right 1.
void PanGains(float pan, float& left, float& right) {
  left = std::min(1.0f, 1.0f - pan);
  right = std::min(1.0f, 1.0f + pan);
}

// Xorshift can never leave state zero, which is why the constructor replaces a zero seed. Reading
// the 32 bits as signed before scaling centres the output on zero.
float Noise::Next() {
  state_ ^= state_ << 13;
  state_ ^= state_ >> 17;
  state_ ^= state_ << 5;
  return static_cast<float>(static_cast<std::int32_t>(state_)) * (1.0f / 2147483648.0f);
}

namespace {

// Residual that rounds off a unit step at phase 0, spread over one sample either side.
float PolyBlep(float phase, float increment) {
  // Just after the wrap the residual climbs from -1 to 0; just before it, from 0 to +1. Subtracted
  // from a saw, it pulls both ends of the jump to 0, so the edge passes through the middle.
  if (phase < increment) {
    float t = phase / increment;
    return t + t - t * t - 1;
  }
  if (phase > 1 - increment) {
    float t = (phase - 1) / increment;
    return t * t + t + t + 1;
  }
  return 0;
}

}  // namespace

// A single subtraction is enough only while the increment stays below 1, that is, for frequencies
// under the sample rate.
void Oscillator::Advance(float increment) {
  phase_ += increment;
  if (phase_ >= 1) phase_ -= 1;
}

float Oscillator::Saw(float frequency) {
  float increment = frequency / SampleRate;
  float value = 2 * phase_ - 1 - PolyBlep(phase_, increment);
  Advance(increment);
  return value;
}

float Oscillator::Pulse(float frequency, float width) {
  float increment = frequency / SampleRate;
  // With width 0.25 the shift is 0.75: the first quarter of the cycle sits at -1.5 and the rest at
  // +0.5, which averages to zero.
  float shifted = phase_ + (1 - width);
  if (shifted >= 1) shifted -= 1;
  // Two saws offset by the duty cycle: a pulse of height 2 with no DC, whatever the width.
  float value = (2 * phase_ - PolyBlep(phase_, increment)) - (2 * shifted - PolyBlep(shifted, increment));
  Advance(increment);
  return value;
}

float Oscillator::Sine(float frequency) {
  float value = std::sin(2 * Pi * phase_);
  Advance(frequency / SampleRate);
  return value;
}

float Adsr::Level(float t, float gate) const {
  auto held = [this](float time) {
    if (time < attack) return time / attack;
    return sustain + (1 - sustain) * std::exp(-(time - attack) / decay);
  };
  if (t < 0) return 0;
  if (t < gate) return held(t);
  return held(gate) * std::exp(-(t - gate) / release);
}

// The tangent grows without bound towards Nyquist, hence the 19845 Hz limit, and capping resonance
// keeps some damping in k_. Only coefficients change here, so the cutoff can be moved mid-note
// without resetting the filter's memory.
void Filter::Set(float cutoff, float resonance) {
  cutoff = std::clamp(cutoff, 10.0f, SampleRate * 0.45f);
  float g = std::tan(Pi * cutoff / SampleRate);
  k_ = 2 - 2 * std::clamp(resonance, 0.0f, 0.97f);
  a1_ = 1 / (1 + g * (g + k_));
  a2_ = g * a1_;
  a3_ = g * a2_;
}

Filter::Outputs Filter::Process(float input) {
  float v3 = input - s2_;
  float v1 = a1_ * s1_ + a2_ * v3;
  float v2 = s2_ + a2_ * s1_ + a3_ * v3;
  s1_ = 2 * v1 - s1_;
  s2_ = 2 * v2 - s2_;
  return {v2, v1, input - k_ * v1 - v2};
}

void PingPongDelay(const StereoBuffer& input, StereoBuffer& output, double delaySeconds, float feedback,
                   float damping) {
  // At least one slot is needed, since DelayLine wraps its index modulo the length.
  std::size_t length = std::max<std::size_t>(1, FrameAt(delaySeconds));
  DelayLine left(length), right(length);
  float toneLeft = 0, toneRight = 0;
  for (std::size_t i = 0; i < input.Frames(); ++i) {
    // Both lines are read before either is written, because a write advances the index. With no
    // damping and feedback 0.5, a lone left sample of 1 returns as 0.5 left, 0.25 right, then
    // 0.125 left.
    float echoLeft = left.Read();
    float echoRight = right.Read();
    toneLeft += (echoRight - toneLeft) * (1 - damping);
    toneRight += (echoLeft - toneRight) * (1 - damping);
    left.Write(0.5f * (input.left[i] + input.right[i]) + toneLeft * feedback);
    right.Write(toneRight * feedback);
    output.Add(i, echoLeft, echoRight);
  }
}

namespace {

class Comb {
 public:
  Comb(std::size_t length, float feedback, float damping) : line_(length), feedback_(feedback), damping_(damping) {}
  float Process(float input) {
    float output = line_.Read();
    tone_ = output * (1 - damping_) + tone_ * damping_;
    line_.Write(input + tone_ * feedback_);
    return output;
  }
 private:
  DelayLine line_;
  float feedback_, damping_;
  float tone_ = 0;
};

// An impulse of 1 comes out as -1 at once, then 1, 0.5, 0.25 and so on, one line length apart,
// which thickens the comb echoes.
class AllPass {
 public:
  explicit AllPass(std::size_t length) : line_(length) {}
  float Process(float input) {
    float delayed = line_.Read();
    line_.Write(input + delayed * 0.5f);
    return delayed - input;
  }
 private:
  DelayLine line_;
};

void ReverbChannel(const StereoBuffer& input, std::vector<float>& output, const std::size_t (&combLengths)[8],
                   const std::size_t (&allPassLengths)[4], float size, float damping) {
  std::vector<Comb> combs;
  for (std::size_t length : combLengths) combs.emplace_back(length, size, damping);
  std::vector<AllPass> allPasses;
  for (std::size_t length : allPassLengths) allPasses.emplace_back(length);
  for (std::size_t i = 0; i < input.Frames(); ++i) {
    // Output is indexed directly, without the bounds check of StereoBuffer::Add, so it must hold
    // at least as many frames as the input.
    float in = 0.05f * (input.left[i] + input.right[i]);
    float sum = 0;
    for (Comb& comb : combs) sum += comb.Process(in);
    for (AllPass& allPass : allPasses) sum = allPass.Process(sum);
    output[i] += sum;
  }
}

}  // namespace

void Reverb(const StereoBuffer& input, StereoBuffer& output, float size, float damping) {
  // Mutually prime lengths (about 25..37 ms for the combs) keep the echoes from lining up.
  static const std::size_t leftCombs[8] = {1103, 1201, 1289, 1361, 1433, 1499, 1567, 1627};
  static const std::size_t rightCombs[8] = {1129, 1223, 1307, 1381, 1451, 1523, 1583, 1637};
  static const std::size_t leftAllPasses[4] = {547, 439, 337, 227};
  static const std::size_t rightAllPasses[4] = {571, 461, 353, 241};
  // The size argument becomes the comb feedback, so it must stay below 1 for the tail to die away.
  ReverbChannel(input, output.left, leftCombs, leftAllPasses, size, damping);
  ReverbChannel(input, output.right, rightCombs, rightAllPasses, size, damping);
}

void Limit(StereoBuffer& buffer, float ceiling, double lookaheadSeconds, double releaseSeconds) {
  const std::size_t frames = buffer.Frames();
  const std::size_t window = std::max<std::size_t>(1, FrameAt(lookaheadSeconds));
  std::vector<float> required(frames);
  for (std::size_t i = 0; i < frames; ++i) {
    float peak = std::max(std::fabs(buffer.left[i]), std::fabs(buffer.right[i]));
    required[i] = peak > ceiling ? ceiling / peak : 1.0f;
  }
  // Lowest required gain over the next `window` frames (sliding minimum).
  std::vector<float> ahead(frames);
  // Indices wait with their required gains rising from front to back, so the front is the window's
  // minimum. Each index enters once and leaves at most once, keeping the scan linear.
  std::deque<std::size_t> candidates;
  for (std::size_t i = frames; i-- > 0;) {
    while (!candidates.empty() && required[candidates.back()] >= required[i]) candidates.pop_back();
    candidates.push_back(i);
    if (candidates.front() >= i + window) candidates.pop_front();
    ahead[i] = required[candidates.front()];
  }
  // Averaging the last `window` look-ahead minima ramps the gain down in time and still lands at or
  // below the required gain on the peak itself.
  const float release = 1 - std::exp(-1.0f / static_cast<float>(releaseSeconds * SampleRate));
  // With window 3 and a lone 0.5 at frame 4, the averages at frames 2, 3 and 4 are 0.83, 0.67 and
  // 0.5.
  double sum = 0;
  float gain = 1;
  for (std::size_t i = 0; i < frames; ++i) {
    sum += ahead[i];
    if (i >= window) sum -= ahead[i - window];
    float smooth = static_cast<float>(sum / static_cast<double>(std::min(i + 1, window)));
    // A falling target is taken at once, while a rising one is approached gradually, so the gain
    // never exceeds the smoothed value.
    gain = std::min(smooth, gain + (smooth - gain) * release);
    buffer.left[i] *= gain;
    buffer.right[i] *= gain;
  }
}

}  // namespace music
