// GPU time of the parts of a frame, for --stats: a timer query around each
// scene pass, the downsampling blits (with the resolve), the blur passes as a
// group and the blend. A frame's queries are read back frames later, only
// once the device has their results, from a ring of frames in flight, so the
// CPU never waits on them; a frame still unread when its place in the ring
// comes round again is dropped.
//
// Ownership: the driver makes one when it measures and publishes it as
// gPassTimer; the drawing code times its parts only while there is one, so
// without it no query is ever made. It makes all its queries up front and
// destroys them with itself, before the drawing object goes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

class DrawingAPI;

class PassTimer {
 public:
  static constexpr size_t MaxSpans = 24;       // timed parts of one frame; later ones go untimed
  static constexpr size_t FramesInFlight = 4;  // frames whose results may still be on their way
  static constexpr size_t NameSize = 32;       // bytes of a part's name, with its terminator

  // The names of the post-processing parts.
  static constexpr const char* Downsampling = "downsampling";
  static constexpr const char* Blur = "blur";
  static constexpr const char* Blend = "blend";

  explicit PassTimer(DrawingAPI& drawing);
  ~PassTimer();
  PassTimer(const PassTimer&) = delete;
  PassTimer& operator=(const PassTimer&) = delete;

  // False when the device has no timer queries: then nothing is timed.
  bool Available() const { return available; }

  // Frame numbers are the caller's; TakeFinished hands them back.
  void BeginFrame(uint64_t frame);
  // Around one part of the frame (not nested; a Begin inside a part is
  // ignored). The name is copied, cut to NameSize - 1 bytes.
  void Begin(const char* name);
  void End();
  void EndFrame();

  struct Span {
    char name[NameSize];
    float seconds;
  };
  struct FrameTimes {
    uint64_t frame = 0;
    size_t count = 0;
    std::array<Span, MaxSpans> spans;
  };
  // The oldest frame whose results have all come, each frame once; false
  // when none has (yet). Never waits.
  bool TakeFinished(FrameTimes& times);
  // Frames whose results were thrown away: not in time, or the device's
  // clock disturbed meanwhile.
  size_t Dropped() const { return dropped; }

 private:
  enum class State { Free, Recording, Waiting };
  struct Slot {
    State state = State::Free;
    size_t read = 0;  // results taken so far
    uint32_t queries[MaxSpans] = {};
    FrameTimes times;
  };

  DrawingAPI& drawing;
  bool available = false;
  std::array<Slot, FramesInFlight> slots;
  size_t current = 0;  // the slot of the frame being recorded
  bool open = false;   // a part is being timed
  size_t dropped = 0;
};

extern PassTimer* gPassTimer;  // none: nothing is timed
