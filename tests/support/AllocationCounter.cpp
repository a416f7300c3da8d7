/*
 * Replaces the global operator new and delete with forms built on malloc, aligned_alloc and free
 * that keep two tallies. New blocks pass through Allocated and deleted ones through Free, which
 * both adjust the live count, while the count of new blocks moves only between Start and Stop. The
 * tallies are atomics shared by all threads, so allocations made on other threads are included.
 */
#include "support/AllocationCounter.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<bool> counting{false};
std::atomic<size_t> allocations{0};
std::atomic<int64_t> liveBlocks{0};

// A place to break on in a debugger to see who allocates.
__attribute__((noinline)) void CountAllocation() { allocations.fetch_add(1, std::memory_order_relaxed); }

// Null passes through uncounted, which lets the throwing forms raise bad_alloc and the nothrow
// forms return it.
void* Allocated(void* memory) {
  if (!memory) return memory;
  liveBlocks.fetch_add(1, std::memory_order_relaxed);
  if (counting.load(std::memory_order_relaxed)) CountAllocation();
  return memory;
}

void Free(void* memory) {
  // Deleting null is legal and matches no counted block, so counting it would pull the live count
  // too low.
  if (!memory) return;
  liveBlocks.fetch_sub(1, std::memory_order_relaxed);
  std::free(memory);
}

}  // namespace

namespace AllocationCounter {

void Start() {
  // Zeroed before the switch goes on, so a block counted by another thread is not wiped out.
  allocations = 0;
  counting = true;
}

size_t Stop() {
  counting = false;
  return allocations.load();
}

int64_t LiveBlocks() { return liveBlocks.load(); }

}  // namespace AllocationCounter

// A zero size asks for one byte, because malloc(0) may return null and that would be taken for
// failure.
void* operator new(size_t size) {
  if (void* memory = Allocated(std::malloc(size ? size : 1))) return memory;
  throw std::bad_alloc();
}
// The array forms forward to the single-object ones, so each block is counted once.
void* operator new[](size_t size) { return operator new(size); }
void* operator new(size_t size, const std::nothrow_t&) noexcept { return Allocated(std::malloc(size ? size : 1)); }
void* operator new[](size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void* operator new(size_t size, std::align_val_t alignment) {
  size_t align = static_cast<size_t>(alignment);
  // The size is rounded up to a multiple of the alignment, as aligned_alloc traditionally
  // requires: 20 bytes at alignment 16 become 32.
  if (void* memory = Allocated(std::aligned_alloc(align, (size + align - 1) / align * align))) return memory;
  throw std::bad_alloc();
}
void* operator new[](size_t size, std::align_val_t alignment) { return operator new(size, alignment); }
// Every allocation above comes from malloc, so every form of delete is free;
// the compiler cannot see that pairing.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* memory) noexcept { Free(memory); }
void operator delete[](void* memory) noexcept { Free(memory); }
void operator delete(void* memory, size_t) noexcept { Free(memory); }
void operator delete[](void* memory, size_t) noexcept { Free(memory); }
void operator delete(void* memory, const std::nothrow_t&) noexcept { Free(memory); }
void operator delete[](void* memory, const std::nothrow_t&) noexcept { Free(memory); }
void operator delete(void* memory, std::align_val_t) noexcept { Free(memory); }
void operator delete[](void* memory, std::align_val_t) noexcept { Free(memory); }
void operator delete(void* memory, size_t, std::align_val_t) noexcept { Free(memory); }
void operator delete[](void* memory, size_t, std::align_val_t) noexcept { Free(memory); }
