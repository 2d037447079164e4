#include "LinuxProcessMemory.h"

#include "PixelMemory.h"

#include <malloc.h>

namespace temirio {

void TLinuxProcessMemory::UseOneHeap() {
  ::mallopt(M_ARENA_MAX, 1);
  // glibc's largest dynamic thresholds, from the start.
  ::mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
  ::mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
}

void TLinuxProcessMemory::GiveBackIdle() {
  ReleaseSparePixels();
  ::malloc_trim(0);
}

}  // namespace temirio
