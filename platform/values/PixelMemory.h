#pragma once

#include <cstddef>

namespace temirio {

// Memory for images of a screen's size, each in a mapping of its own, so that it goes back to
// the system when the image goes: from the heap, a buffer just under glibc's mmap threshold
// (an 8-bit 8K image, 33 MB) stays in the heap, and only a trim can return it.
//
// The last two blocks given back are kept for the next capture, which would otherwise fault in
// every page of its images anew; `ReleaseSparePixels` lets them go. Any thread may call these.
inline constexpr std::size_t kOwnMappingBytes = std::size_t{1} << 20;

// At least `bytes` (no less than kOwnMappingBytes) of memory whose contents are undefined;
// throws std::bad_alloc.
void* AllocatePixels(std::size_t bytes);
// `bytes` as given to AllocatePixels.
void FreePixels(void* block, std::size_t bytes) noexcept;
// Returns the kept block to the system.
void ReleaseSparePixels() noexcept;

}  // namespace temirio
