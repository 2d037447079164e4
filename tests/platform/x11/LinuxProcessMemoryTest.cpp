#include "Bitmap.h"
#include "LinuxProcessMemory.h"
#include "PixelMemory.h"

#include <QTemporaryFile>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <tuple>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace temirio {
namespace {

const long kPage = ::sysconf(_SC_PAGESIZE);
constexpr int kPages = 8;

// The kilobytes of this process's memory that the mapping at `address` holds, as the kernel counts
// them for the process.
long ResidentKilobytes(const void* address) {
  std::ifstream smaps("/proc/self/smaps");
  std::ostringstream start;
  start << std::hex << reinterpret_cast<std::uintptr_t>(address) << '-';
  bool inMapping = false;
  for (std::string line; std::getline(smaps, line);) {
    if (line.find('-') != std::string::npos && line.find(' ') > line.find('-')) {
      inMapping = line.rfind(start.str(), 0) == 0;
    } else if (inMapping && line.rfind("Rss:", 0) == 0) {
      return std::stol(line.substr(4));
    }
  }
  return -1;
}

// The kilobytes of anonymous memory the process holds: its heaps, stacks and private copies.
long AnonymousKilobytes() {
  std::ifstream rollup("/proc/self/smaps_rollup");
  for (std::string line; std::getline(rollup, line);) {
    if (line.rfind("Anonymous:", 0) == 0) return std::stol(line.substr(10));
  }
  return -1;
}

// The pages of a read-only file mapping (code, fonts) stay: dropping them would give nothing back,
// they are still in the page cache, and the next capture would wait for them.
TEST(LinuxProcessMemoryTest, FilePagesStay) {
  QTemporaryFile file;
  ASSERT_TRUE(file.open());
  for (int i = 0; i < kPages; ++i) file.write(QByteArray(kPage, static_cast<char>(i + 1)));
  file.flush();
  void* mapping = ::mmap(nullptr, kPages * kPage, PROT_READ, MAP_PRIVATE, file.handle(), 0);
  ASSERT_NE(mapping, MAP_FAILED);
  const auto* bytes = static_cast<const volatile char*>(mapping);
  for (int i = 0; i < kPages; ++i) EXPECT_EQ(bytes[i * kPage], i + 1);
  ASSERT_EQ(ResidentKilobytes(mapping), kPages * kPage / 1024);

  TLinuxProcessMemory().GiveBackIdle();

  EXPECT_EQ(ResidentKilobytes(mapping), kPages * kPage / 1024);
  ::munmap(mapping, kPages * kPage);
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kGlibcHeap = false;
#else
constexpr bool kGlibcHeap = true;
#endif

// Freed blocks between blocks still in use are not returned by free() itself, which only shortens
// the heap at its top: the trim returns their pages.
TEST(LinuxProcessMemoryTest, FreedHeapBetweenBlocksInUseIsReturned) {
  if (!kGlibcHeap) GTEST_SKIP() << "the sanitizer's allocator keeps its own heap";
  constexpr int kBlocks = 512;
  constexpr std::size_t kBlockBytes = 64 * 1024;  // below the size glibc maps on its own
  std::vector<void*> freed(kBlocks), inUse(kBlocks);
  for (int i = 0; i < kBlocks; ++i) {
    freed[i] = std::malloc(kBlockBytes);
    inUse[i] = std::malloc(64);
    ASSERT_NE(freed[i], nullptr);
    std::memset(freed[i], 1, kBlockBytes);
  }
  for (void* block : freed) std::free(block);
  const long held = AnonymousKilobytes();

  TLinuxProcessMemory().GiveBackIdle();

  EXPECT_LT(AnonymousKilobytes(), held - 24 * 1024) << "held " << held << " kB before the trim";
  for (void* block : inUse) std::free(block);
}

// Images of a screen's size, one after the other as captures make them, each taking what the one
// before left where it fits: all of it goes back at the rest, the 8-bit 8K image (33 MB, just
// under the size from which glibc maps a block of its own) too.
TEST(LinuxProcessMemoryTest, ImagesOfAScreensSizeAreGivenBack) {
  if (!kMappedPixels) GTEST_SKIP() << "the sanitizer's allocator keeps its own heap";
  const long before = AnonymousKilobytes();
  for (const auto& [width, height, format] :
       {std::tuple{7680, 4320, TPixelFormat::pfDevice}, std::tuple{7680, 4320, TPixelFormat::pf24bit},
        std::tuple{7680, 4320, TPixelFormat::pf8bit}, std::tuple{3840, 2160, TPixelFormat::pf24bit},
        std::tuple{7680, 4320, TPixelFormat::pf8bit}}) {
    const TBitmap image(width, height, format);  // all its bytes written
    EXPECT_GE(AnonymousKilobytes(), before + static_cast<long>(image.Bits().size() / 1024) * 9 / 10)
        << width << "x" << height << " at " << image.BitCount() << " bits";
  }
  TLinuxProcessMemory().GiveBackIdle();
  EXPECT_LT(AnonymousKilobytes(), before + 2048) << "held " << before << " kB before";
}

// What is taken back for a capture is there before the capture writes: the image block it then
// allocates holds all its pages at once, and the heap has grown by the bytes asked for. A rest
// gives both back again.
TEST(LinuxProcessMemoryTest, MemoryTakenBackForACaptureHoldsItsPages) {
  if (!kMappedPixels) GTEST_SKIP() << "the sanitizer's allocator keeps its own heap";
  TLinuxProcessMemory::UseOneHeap();  // as the program does first
  TLinuxProcessMemory memory;
  memory.GiveBackIdle();
  const long before = AnonymousKilobytes();
  const std::size_t imageBytes = 6 * kOwnMappingBytes + 4096, heapBytes = 4 * kOwnMappingBytes;
  memory.TakeBack(imageBytes, heapBytes);
  EXPECT_GE(AnonymousKilobytes(), before + static_cast<long>((imageBytes + heapBytes) / 1024) * 9 / 10);
  void* block = AllocatePixels(imageBytes);
  EXPECT_EQ(ResidentKilobytes(block), static_cast<long>((imageBytes + kPage - 1) / kPage * kPage / 1024));
  FreePixels(block, imageBytes);
  memory.GiveBackIdle();
  EXPECT_LT(AnonymousKilobytes(), before + 2048) << "held " << before << " kB before";
}

}  // namespace
}  // namespace temirio
