#pragma once

#include "ProcessMemory.h"

namespace temirio {

// Gives memory back through glibc's malloc_trim and madvise(MADV_DONTNEED) on the pages that
// this process maps read-only from files (libraries, fonts) and has not copied on write.
//
// It must run while no other thread unloads a library or unmaps a file: a range read from
// /proc/self/maps is only dropped as long as it is still the same mapping.
class TLinuxProcessMemory : public IProcessMemory {
 public:
  // Makes every thread allocate from the one main heap. Call it first thing in main, before any
  // thread exists: glibc keeps 128 KB at the top of each further thread's heap, which no trim
  // returns, and the worker threads allocate too little to need heaps of their own.
  static void UseOneHeap();

  void GiveBackIdle() override;
};

}  // namespace temirio
