#include "LinuxProcessMemory.h"

#include <QTemporaryFile>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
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

// Page i of the file holds the byte i + 1 throughout.
class MappedFile {
 public:
  MappedFile() {
    file_.open();
    for (int i = 0; i < kPages; ++i) file_.write(QByteArray(kPage, static_cast<char>(i + 1)));
    file_.flush();
  }
  // Maps the file privately and reads every page.
  char* MapAndRead(int protection) {
    void* mapping = ::mmap(nullptr, kPages * kPage, protection, MAP_PRIVATE, file_.handle(), 0);
    EXPECT_NE(mapping, MAP_FAILED);
    mappings_.push_back(mapping);
    auto* bytes = static_cast<char*>(mapping);
    volatile char sum = 0;
    for (int i = 0; i < kPages; ++i) sum = sum + bytes[i * kPage];
    return bytes;
  }
  ~MappedFile() {
    for (void* mapping : mappings_) ::munmap(mapping, kPages * kPage);
  }

 private:
  QTemporaryFile file_;
  std::vector<void*> mappings_;
};

// Code and read-only data are let go and read the same afterwards; a page that was written before
// its mapping became read-only (a library's relocated data) keeps what was written.
TEST(LinuxProcessMemoryTest, CleanFilePagesAreLetGoAndCopiedPagesKeepTheirBytes) {
  MappedFile file;
  char* code = file.MapAndRead(PROT_READ);
  char* relocated = file.MapAndRead(PROT_READ | PROT_WRITE);
  relocated[2 * kPage] = 'R';
  ASSERT_EQ(::mprotect(relocated, kPages * kPage, PROT_READ), 0);
  ASSERT_EQ(ResidentKilobytes(code), kPages * kPage / 1024);
  ASSERT_EQ(ResidentKilobytes(relocated), kPages * kPage / 1024);

  TLinuxProcessMemory().GiveBackIdle();

  EXPECT_EQ(ResidentKilobytes(code), 0);
  EXPECT_EQ(ResidentKilobytes(relocated), kPage / 1024);
  for (int i = 0; i < kPages; ++i) {
    EXPECT_EQ(code[i * kPage + 1], i + 1) << i;
    EXPECT_EQ(relocated[i * kPage], i == 2 ? 'R' : i + 1) << i;
  }
}

// A writable mapping is left alone even where it still holds the file's pages: a write could come
// at any time.
TEST(LinuxProcessMemoryTest, WritableMappingsAreLeftAlone) {
  MappedFile file;
  char* data = file.MapAndRead(PROT_READ | PROT_WRITE);
  TLinuxProcessMemory().GiveBackIdle();
  EXPECT_EQ(ResidentKilobytes(data), kPages * kPage / 1024);
}

}  // namespace
}  // namespace temirio
