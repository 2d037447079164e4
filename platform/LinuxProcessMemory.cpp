#include "LinuxProcessMemory.h"

#include <fcntl.h>
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace temirio {
namespace {

struct TAddressRange {
  std::uintptr_t begin;
  std::uintptr_t end;
};

// The mappings of files that nothing can write through: code, read-only data, relocated data
// made read-only after loading, mapped fonts. A page of them is either the file's page in the
// page cache, which is dropped safely, or a private copy made while it was still writable (a
// relocation), which must stay: the pagemap tells them apart.
std::vector<TAddressRange> ReadOnlyFileMappings() {
  std::vector<TAddressRange> ranges;
  std::FILE* maps = std::fopen("/proc/self/maps", "re");
  if (maps == nullptr) return ranges;
  char* line = nullptr;
  std::size_t capacity = 0;
  while (::getline(&line, &capacity, maps) > 0) {
    std::uintptr_t begin = 0;
    std::uintptr_t end = 0;
    char permissions[5] = {};
    unsigned long inode = 0;
    int pathAt = 0;
    if (std::sscanf(line, "%" SCNxPTR "-%" SCNxPTR " %4s %*s %*s %lu %n", &begin, &end, permissions,
                    &inode, &pathAt) != 4) {
      continue;
    }
    const bool readable = permissions[0] == 'r' || permissions[2] == 'x';
    // A device's mapping is its driver's memory, not a file's pages: it is left to the driver.
    const bool device = std::strncmp(line + pathAt, "/dev/", 5) == 0;
    if (inode != 0 && readable && permissions[1] != 'w' && !device) ranges.push_back({begin, end});
  }
  std::free(line);
  std::fclose(maps);
  return ranges;
}

constexpr std::uint64_t kPagePresent = std::uint64_t{1} << 63;
constexpr std::uint64_t kPageOfFileOrShared = std::uint64_t{1} << 61;

bool IsFilePageInMemory(std::uint64_t entry) {
  return (entry & kPagePresent) != 0 && (entry & kPageOfFileOrShared) != 0;
}

// Drops the mapped file pages of one range, run by run, reading its pagemap entries in blocks.
void DropFilePages(int pagemap, const TAddressRange& range, std::uintptr_t pageSize) {
  std::array<std::uint64_t, 512> entries;
  std::uintptr_t runBegin = 0;
  const auto endRunAt = [&](std::uintptr_t page) {
    if (runBegin != 0) ::madvise(reinterpret_cast<void*>(runBegin), page - runBegin, MADV_DONTNEED);
    runBegin = 0;
  };
  std::uintptr_t page = range.begin;
  while (page < range.end) {
    const std::size_t wanted = std::min<std::size_t>(entries.size(), (range.end - page) / pageSize);
    const ssize_t got = ::pread(pagemap, entries.data(), wanted * sizeof(std::uint64_t),
                                static_cast<off_t>(page / pageSize * sizeof(std::uint64_t)));
    if (got <= 0) break;
    const std::size_t count = static_cast<std::size_t>(got) / sizeof(std::uint64_t);
    for (std::size_t i = 0; i < count; ++i, page += pageSize) {
      if (!IsFilePageInMemory(entries[i])) {
        endRunAt(page);
      } else if (runBegin == 0) {
        runBegin = page;
      }
    }
    if (count < wanted) break;
  }
  endRunAt(page);
}

}  // namespace

void TLinuxProcessMemory::UseOneHeap() { ::mallopt(M_ARENA_MAX, 1); }

void TLinuxProcessMemory::GiveBackIdle() {
  ::malloc_trim(0);
  const int pagemap = ::open("/proc/self/pagemap", O_RDONLY | O_CLOEXEC);
  if (pagemap < 0) return;
  const auto pageSize = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  for (const TAddressRange& range : ReadOnlyFileMappings()) DropFilePages(pagemap, range, pageSize);
  ::close(pagemap);
}

}  // namespace temirio
