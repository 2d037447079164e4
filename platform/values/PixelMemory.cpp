#include "PixelMemory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <mutex>
#include <new>
#include <utility>

namespace temirio {

namespace {

std::size_t PageSize() {
  static const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  return page;
}

std::size_t MappingSize(std::size_t bytes) {
  const std::size_t page = PageSize();
  return (bytes + page - 1) / page * page;
}

struct Block {
  void* start = nullptr;
  std::size_t size = 0;
};

// Two blocks, the latest given back first: a capture holds two images of a screen's size at
// most (the grab's and the converted one), and keeping both lets each capture reuse the pages
// the one before it had faulted in.
struct Spares {
  std::mutex mutex;
  std::array<Block, 2> blocks;
};

Spares& TheSpares() {
  static Spares spares;
  return spares;
}

}  // namespace

void* AllocatePixels(std::size_t bytes) {
  const std::size_t size = MappingSize(bytes);
  Block found;
  {
    // The smallest spare that fits and wastes less than the image needs: a 1-bit capture after
    // a 32-bit one gets a small block of its own.
    Spares& spares = TheSpares();
    const std::lock_guard lock(spares.mutex);
    Block* best = nullptr;
    for (Block& block : spares.blocks) {
      if (block.start && block.size >= size && block.size / 2 <= size &&
          (!best || block.size < best->size)) {
        best = &block;
      }
    }
    if (best) {
      found = *best;
      *best = {};
    }
  }
  if (found.start) {
    // The block is as large as the image from now on, so that freeing it unmaps all of it.
    if (found.size > size) ::munmap(static_cast<char*>(found.start) + size, found.size - size);
    return found.start;
  }
  void* start = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (start == MAP_FAILED) throw std::bad_alloc();
  return start;
}

void FreePixels(void* start, std::size_t bytes) noexcept {
  Block unmap;
  {
    Spares& spares = TheSpares();
    const std::lock_guard lock(spares.mutex);
    // The newest first; the oldest of three goes.
    if (spares.blocks[0].start) unmap = std::exchange(spares.blocks[1], spares.blocks[0]);
    spares.blocks[0] = {start, MappingSize(bytes)};
  }
  if (unmap.start) ::munmap(unmap.start, unmap.size);
}

void FaultInPages(void* start, std::size_t bytes) noexcept {
  const std::size_t page = PageSize();
  const auto first = (reinterpret_cast<std::uintptr_t>(start) + page - 1) / page * page;
  const auto end = (reinterpret_cast<std::uintptr_t>(start) + bytes) / page * page;
  if (end <= first) return;
  // One call for all of them where the kernel has it (Linux 5.14), rather than a fault a page.
  if (::madvise(reinterpret_cast<void*>(first), end - first, MADV_POPULATE_WRITE) == 0) return;
  for (std::uintptr_t at = first; at < end; at += page) {
    // A write of what is there: the contents stay as they are.
    auto* byte = reinterpret_cast<volatile std::uint8_t*>(at);
    *byte = *byte;
  }
}

void ReservePixels(std::size_t bytes) noexcept {
  void* block = nullptr;
  try {
    block = AllocatePixels(bytes);
  } catch (const std::bad_alloc&) {
    return;
  }
  FaultInPages(block, MappingSize(bytes));
  FreePixels(block, bytes);
}

void ReleaseSparePixels() noexcept {
  std::array<Block, 2> blocks;
  {
    Spares& spares = TheSpares();
    const std::lock_guard lock(spares.mutex);
    blocks = spares.blocks;
    spares.blocks = {};
  }
  for (const Block& block : blocks) {
    if (block.start) ::munmap(block.start, block.size);
  }
}

}  // namespace temirio
