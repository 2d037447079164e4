#include "LinuxProcessMemory.h"

#include "PixelMemory.h"

#include <malloc.h>

#include <cstdlib>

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

void TLinuxProcessMemory::TakeBack(std::size_t pixelBytes, std::size_t heapBytes) {
  if (pixelBytes >= kOwnMappingBytes) ReservePixels(pixelBytes);
  if (heapBytes == 0) return;
  // Freed at once, the block joins the top of the heap, which keeps its pages: below the trim
  // threshold nothing but GiveBackIdle returns them.
  void* block = std::malloc(heapBytes);
  if (block == nullptr) return;
  FaultInPages(block, heapBytes);
  std::free(block);
}

}  // namespace temirio
