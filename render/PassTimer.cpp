/*
 * Times parts of a frame with GPU queries held in a ring of slots. BeginFrame sets a slot to
 * Recording, EndFrame to Waiting, and TakeFinished back to Free once its results are read; the
 * query at index i belongs to span i. The calls run BeginFrame, pairs of Begin and End, then
 * EndFrame, and TakeFinished collects the results at some later time.
 */
#include "render/PassTimer.h"

#include <cstring>

#include "drawing/DrawingAPI.h"

PassTimer* gPassTimer = nullptr;

PassTimer::PassTimer(DrawingAPI& drawing) : drawing(drawing) {
  // One failed query turns timing off altogether; the destructor then skips the zeros.
  available = true;
  for (Slot& slot : slots)
    for (uint32_t& query : slot.queries)
      if (!(query = drawing.CreateTimerQuery())) available = false;
}

PassTimer::~PassTimer() {
  for (Slot& slot : slots)
    for (uint32_t query : slot.queries)
      if (query) drawing.DestroyTimerQuery(query);
}

void PassTimer::BeginFrame(uint64_t frame) {
  if (!available) return;
  current = (current + 1) % FramesInFlight;
  Slot& slot = slots[current];
  if (slot.state == State::Waiting) ++dropped;  // its results never came in time
  slot.state = State::Recording;
  slot.read = 0;
  slot.times.frame = frame;
  slot.times.count = 0;
}

void PassTimer::Begin(const char* name) {
  Slot& slot = slots[current];
  if (!available || open || slot.state != State::Recording || slot.times.count == MaxSpans) return;
  Span& span = slot.times.spans[slot.times.count];
  std::strncpy(span.name, name ? name : "", NameSize - 1);
  span.name[NameSize - 1] = 0;
  drawing.BeginTimerQuery(slot.queries[slot.times.count]);
  open = true;
}

void PassTimer::End() {
  if (!open) return;
  drawing.EndTimerQuery();
  open = false;
  // Counted only once ended, so TakeFinished never reads a query still open.
  ++slots[current].times.count;
}

void PassTimer::EndFrame() {
  End();
  Slot& slot = slots[current];
  if (slot.state == State::Recording) slot.state = State::Waiting;
}

bool PassTimer::TakeFinished(FrameTimes& times) {
  // The oldest waiting frame first: the ring's order from the slot after the current one.
  for (size_t step = 1; step <= FramesInFlight; ++step) {
    // With current at 2 the slots are visited as 3, 0, 1, 2.
    Slot& slot = slots[(current + step) % FramesInFlight];
    if (slot.state != State::Waiting) continue;
    // The read index outlives the call, so the next one resumes at the first result still due.
    while (slot.read < slot.times.count) {
      uint64_t nanoseconds = 0;
      if (drawing.ReadTimerQuery(slot.queries[slot.read], nanoseconds) != DrawingAPI::TimerResult::Ready)
        return false;  // later frames finish later still
      slot.times.spans[slot.read++].seconds = float(double(nanoseconds) * 1e-9);
    }
    slot.state = State::Free;
    if (drawing.TimingDisturbed()) {
      ++dropped;
      continue;
    }
    times = slot.times;
    return true;
  }
  return false;
}
