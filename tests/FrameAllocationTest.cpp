// A frame of the shipped demo, once everything is loaded and built, must not
// touch the heap: every C++ allocation made while rendering is counted. The
// recording drawing object stands in for the device, since a GL driver (LLVM
// in llvmpipe) allocates on its own account.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "driver/Timeline.h"
#include "drawing/DrawingAPI.h"
#include "drawing/ResourceManager.h"
#include "nodes/SceneTime.h"
#include "render/Graphics.h"
#include "render/PostProcessor.h"
#include "support/RecordingDrawing.h"
#include "support/NodeTracker.h"

std::atomic<bool> counting{false};
std::atomic<size_t> allocations{0};

// A place to break on in a debugger to see who allocates.
__attribute__((noinline)) void CountAllocation() { allocations.fetch_add(1, std::memory_order_relaxed); }

void* operator new(size_t size) {
  if (counting.load(std::memory_order_relaxed)) CountAllocation();
  if (void* memory = std::malloc(size ? size : 1)) return memory;
  throw std::bad_alloc();
}
void* operator new[](size_t size) { return operator new(size); }
void* operator new(size_t size, const std::nothrow_t&) noexcept {
  if (counting.load(std::memory_order_relaxed)) CountAllocation();
  return std::malloc(size ? size : 1);
}
void* operator new[](size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void* operator new(size_t size, std::align_val_t alignment) {
  if (counting.load(std::memory_order_relaxed)) CountAllocation();
  size_t align = static_cast<size_t>(alignment);
  if (void* memory = std::aligned_alloc(align, (size + align - 1) / align * align)) return memory;
  throw std::bad_alloc();
}
void* operator new[](size_t size, std::align_val_t alignment) { return operator new(size, alignment); }
// Every allocation above comes from malloc, so every form of delete is free;
// the compiler cannot see that pairing.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, size_t) noexcept { std::free(memory); }
void operator delete(void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
void operator delete[](void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
void operator delete(void* memory, std::align_val_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::align_val_t) noexcept { std::free(memory); }
void operator delete(void* memory, size_t, std::align_val_t) noexcept { std::free(memory); }
void operator delete[](void* memory, size_t, std::align_val_t) noexcept { std::free(memory); }

class FrameAllocationTest : public testing::Test {
 protected:
  void TearDown() override {
    for (Node* node : tracker.Nodes())
      if (auto* texture = dynamic_cast<TextureNode*>(node)) gResourceManager->DestroyTexture(*texture->GetValue());
    tracker.DestroyNodes();
    renderTarget.reset();
    ShutdownGraphics();
  }
  void Frame(float t) {
    GetFrameEvent().Fire(t);
    gDrawing->SetFramebuffer(output);
    gDrawing->Clear(true, true, 0);
    timeline.RenderEntry(timeline.entries[timeline.Select(t)], t, renderTarget.get());
  }

  NodeTracker tracker;
  Timeline timeline;
  std::unique_ptr<RenderTarget> renderTarget;
  uint32_t output = 0;
};

TEST_F(FrameAllocationTest, RenderingAFrameOfEachSceneAllocatesNothing) {
  auto* drawing = new RecordingDrawing();
  drawing->recording = false;
  InitGraphics(drawing);
  gDrawing->ResetState();
  LoadStubs();
  ASSERT_TRUE(gPostProcessor->Prepare());
  renderTarget = std::make_unique<RenderTarget>(vec2{320, 180});
  output = renderTarget->blurFramebuffers[2];  // unused by post-processing: stands in for the window
  renderTarget->SetOutputFramebuffer(output);
  timeline.Build();
  for (const TimelineEntry& entry : timeline.entries) ASSERT_NE(entry.scene, nullptr);

  for (float start : {2.0f, 12.0f, 30.0f}) {
    Frame(start);  // the first frame of a scene may still settle caches
    allocations = 0;
    counting = true;
    Frame(start + 0.25f);
    Frame(start + 0.5f);
    counting = false;
    EXPECT_EQ(allocations.load(), 0u) << "frames from " << start << " s";
  }
}
