#pragma once

#include "ProcessMemory.h"

namespace temirio {

// Gives the kept image blocks and the heap's free memory back (glibc's malloc_trim).
//
// The clean file pages of code and read-only data are kept: dropping them frees nothing (they
// stay in the page cache, often shared with other programs), makes the next capture fault them
// in again, and loses the kernel's preference for keeping mapped code under memory pressure.
class TLinuxProcessMemory : public IProcessMemory {
 public:
  // Makes every thread allocate from the one main heap. Call it first thing in main, before any
  // thread exists: glibc keeps 128 KB at the top of each further thread's heap, which no trim
  // returns, and the worker threads allocate too little to need heaps of their own. It also
  // fixes the heap's mmap and trim thresholds at the largest values glibc would reach by itself,
  // so that one capture's buffers are there for the next (images of a screen's size are mapped
  // apart, PixelMemory.h).
  static void UseOneHeap();

  void GiveBackIdle() override;
  void TakeBack(std::size_t pixelBytes, std::size_t heapBytes) override;
};

}  // namespace temirio
