#include "platform/desktop/ProcessMemory.h"

#include <cstdlib>  // before the check below: __GLIBC__ comes with the C library's headers

#if defined(__GLIBC__)
#include <malloc.h>
#endif

void KeepLargeBlocksMapped() {
#if defined(__GLIBC__)
  // glibc's own starting value; setting it at all turns the raising off.
  mallopt(M_MMAP_THRESHOLD, 128 * 1024);
#endif
}
