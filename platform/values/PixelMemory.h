#pragma once

#include <cstddef>

namespace temirio {

// Memory for images of a screen's size, each in a mapping of its own outside the heap: there, a
// buffer just under glibc's mmap threshold (an 8-bit 8K image, 33 MB) would stay after use, and
// one above it would be mapped and faulted in anew for every capture.
//
// The last two blocks freed are kept for the next capture, which takes the smallest that fits,
// so that it finds its pages already there; `ReleaseSparePixels` unmaps them. Any thread may
// call these.
inline constexpr std::size_t kOwnMappingBytes = std::size_t{1} << 20;

// At least `bytes` (no less than kOwnMappingBytes) of memory whose contents are undefined;
// throws std::bad_alloc.
void* AllocatePixels(std::size_t bytes);
// `bytes` as given to AllocatePixels.
void FreePixels(void* block, std::size_t bytes) noexcept;
// Returns the kept blocks to the system.
void ReleaseSparePixels() noexcept;
// Keeps a block of at least `bytes` (no less than kOwnMappingBytes) whose pages are already
// there, for the next AllocatePixels of that size; nothing when the memory cannot be had.
void ReservePixels(std::size_t bytes) noexcept;
// Has the kernel give the pages of [start, start + bytes) now, as writing to them would.
void FaultInPages(void* start, std::size_t bytes) noexcept;

}  // namespace temirio
