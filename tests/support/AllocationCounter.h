// Counts the C++ heap allocations of the whole test program: every form of
// operator new and delete is replaced (AllocationCounter.cpp). New blocks are
// counted only between Start and Stop, so a test can ask whether some code
// allocates at all; live blocks (made minus freed) are counted always, so a
// test can ask whether repeating something leaves the heap as it was.
#pragma once

#include <cstddef>
#include <cstdint>

namespace AllocationCounter {

void Start();        // zero the count of new blocks and start counting
size_t Stop();       // stop counting; the blocks made since Start
int64_t LiveBlocks();  // blocks allocated and not yet freed, since the program began

}  // namespace AllocationCounter
