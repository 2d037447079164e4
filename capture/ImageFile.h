#pragma once

#include <QString>
#include <cstddef>
#include <cstdint>
#include <span>

namespace temirio {

// An image file open for one save. Create-always: an existing file of that name is replaced.
// Other programs are kept out by an exclusive advisory lock taken before the old contents are
// dropped, so a file that someone else holds locked fails to open and is left as it was.
class TImageFile {
 public:
  // Throws "ファイル %s を作成できません" with the file's full name.
  explicit TImageFile(const QString& fileName);
  ~TImageFile();
  TImageFile(const TImageFile&) = delete;
  TImageFile& operator=(const TImageFile&) = delete;

  // Writes all bytes or throws "ストリームへの書き込みエラー"; what was written stays.
  void Write(const void* data, std::size_t size);
  // The same for pieces written one after another, in as few system calls as the system allows.
  void Write(std::span<const std::span<const std::uint8_t>> pieces);

 private:
  int fd_ = -1;
};

// The name as the user reads it in an error box: relative names are resolved against the
// current directory, nothing else is changed.
QString FullFileName(const QString& fileName);

}  // namespace temirio
