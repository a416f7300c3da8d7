#include <gtest/gtest.h>
#include <malloc.h>

#include <cstdlib>

#include "platform/desktop/ProcessMemory.h"

namespace {

void* volatile sink;  // keeps the compiler from leaving out a malloc/free pair

}  // namespace

// After a large mapped block is freed, glibc would serve the next large block
// from the heap; once KeepLargeBlocksMapped has run it maps it on its own.
TEST(ProcessMemory, LargeBlocksStayMappedAfterALargerOneIsFreed) {
#if defined(__SANITIZE_ADDRESS__) || !defined(__GLIBC__)
  GTEST_SKIP() << "only glibc's own allocator is configured";
#else
  KeepLargeBlocksMapped();
  sink = std::malloc(8 << 20);
  std::free(sink);
  const size_t mappedBefore = mallinfo2().hblkhd;
  sink = std::malloc(512 << 10);
  const size_t mappedAfter = mallinfo2().hblkhd;
  std::free(sink);
  EXPECT_GE(mappedAfter, mappedBefore + (512 << 10)) << "the block came from the heap";
#endif
}
