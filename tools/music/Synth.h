// DSP building blocks of the music tool: a seeded noise source, band-limited
// oscillators, an envelope, a state-variable filter, a delay line, a reverb and
// a look-ahead limiter. All of it is plain float arithmetic with no hidden
// state, so a render gives the same samples on every run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace music {

constexpr int SampleRate = 44100;
constexpr float Pi = 3.14159265358979f;

// Two channels of float samples, full scale at +-1.
struct StereoBuffer {
  explicit StereoBuffer(std::size_t frames) : left(frames), right(frames) {}
  std::size_t Frames() const { return left.size(); }
  // Mixes one frame in; frames past the end are dropped so voices need no clipping logic.
  void Add(std::size_t frame, float l, float r) {
    if (frame < left.size()) {
      left[frame] += l;
      right[frame] += r;
    }
  }
  std::vector<float> left;
  std::vector<float> right;
};

std::size_t FrameAt(double seconds);
float NoteFrequency(int midiNote);
// Gains for a pan position from -1 (left) to +1 (right); the centre keeps unit gain.
void PanGains(float pan, float& left, float& right);

// xorshift32: the only source of randomness, seeded per voice.
class Noise {
 public:
  explicit Noise(std::uint32_t seed) : state_(seed ? seed : 0x6d2b79f5u) {}
  float Next();  // uniform in [-1, 1)
 private:
  std::uint32_t state_;
};

// Phase accumulator with polyBLEP-corrected edges; one instance per voice.
class Oscillator {
 public:
  explicit Oscillator(float phase = 0) : phase_(phase) {}
  float Saw(float frequency);
  float Pulse(float frequency, float width);  // width: duty cycle 0..1
  float Sine(float frequency);
 private:
  void Advance(float increment);
  float phase_;  // 0..1
};

// Attack/decay/sustain/release level at `t` seconds after note-on for a gate of `gate` seconds.
struct Adsr {
  float attack;   // s
  float decay;    // s, time constant of the fall to sustain
  float sustain;  // level 0..1
  float release;  // s, time constant after the gate closes
  float Level(float t, float gate) const;
  float Length(float gate) const { return gate + release * 7; }  // until about -60 dB
};

// Topology-preserving state-variable filter (trapezoidal integration).
class Filter {
 public:
  struct Outputs {
    float low, band, high;
  };
  // resonance 0..1; cutoff is clamped below Nyquist.
  void Set(float cutoff, float resonance);
  Outputs Process(float input);
 private:
  float a1_ = 0, a2_ = 0, a3_ = 0, k_ = 2;
  float s1_ = 0, s2_ = 0;
};

class DelayLine {
 public:
  explicit DelayLine(std::size_t length) : buffer_(length) {}
  float Read() const { return buffer_[index_]; }  // the sample written `length` calls ago
  void Write(float value) {
    buffer_[index_] = value;
    index_ = (index_ + 1) % buffer_.size();
  }
 private:
  std::vector<float> buffer_;
  std::size_t index_ = 0;
};

// Stereo echo that alternates sides: the first repeat on the left, the next on the right.
void PingPongDelay(const StereoBuffer& input, StereoBuffer& output, double delaySeconds, float feedback,
                   float damping);

// Parallel damped combs into series all-passes, one network per channel with
// different lengths so the tail is wide.
void Reverb(const StereoBuffer& input, StereoBuffer& output, float size, float damping);

// Offline look-ahead limiter: the gain reaches its low point exactly at each peak, so no sample
// exceeds `ceiling`; it then recovers with `releaseSeconds`.
void Limit(StereoBuffer& buffer, float ceiling, double lookaheadSeconds, double releaseSeconds);

}  // namespace music
