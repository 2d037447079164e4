#pragma once

#include "Exception.h"

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <span>

namespace temirio {

// The creation error of a name that some directory entry already holds (a file, a folder, a
// link that leads anywhere or nowhere). Its text is the creation error's; a caller that numbers
// its files moves on to the next name instead.
class TFileNameTaken : public Exception {
 public:
  using Exception::Exception;
};

// A new image file for one save. It is only ever a new file: nothing that exists under the name
// is replaced, truncated or followed. Other programs are kept out by an exclusive advisory lock
// for as long as it is open. A save that ends by an exception removes the file it made, so that
// a file cut short (a full disk, an encoding error) never passes for a capture.
class TImageFile {
 public:
  // Throws TFileNameTaken when the name is taken, else "ファイル %s を作成できません" with the
  // file's full name; a name the file system cannot hold as written (a NUL in it) is refused.
  explicit TImageFile(const QString& fileName);
  ~TImageFile();
  TImageFile(const TImageFile&) = delete;
  TImageFile& operator=(const TImageFile&) = delete;

  // Writes all bytes or throws "ストリームへの書き込みエラー".
  void Write(const void* data, std::size_t size);
  // The same for pieces written one after another, in as few system calls as the system allows.
  void Write(std::span<const std::span<const std::uint8_t>> pieces);

 private:
  void Remove() noexcept;

  QByteArray path_;
  int fd_ = -1;
  // Exceptions already in flight when the file was made: one more at the end means the save failed.
  int uncaughtAtStart_ = 0;
};

// The name as the user reads it in an error box: relative names are resolved against the
// current directory, nothing else is changed.
QString FullFileName(const QString& fileName);

}  // namespace temirio
