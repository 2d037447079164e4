#include "LinuxProcessMemory.h"

#include <malloc.h>

namespace temirio {

void TLinuxProcessMemory::UseOneHeap() { ::mallopt(M_ARENA_MAX, 1); }

void TLinuxProcessMemory::GiveBackIdle() { ::malloc_trim(0); }

}  // namespace temirio
