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

// A new image file for one save, which appears under its name whole or not at all: the bytes go
// to a file without a name in the same folder (O_TMPFILE), and Commit links it to its name once
// they are all written. A process killed on the way, or a save that is not committed, leaves
// nothing behind. Where the file system has no unnamed files, a hidden temporary file in the
// folder (".temirio-XXXXXXXX.tmp", never taken for a capture) stands in and is linked or renamed
// to the name without replacing anything; one left by a killed process stays.
//
// It is only ever a new file: nothing that exists under the name is replaced, truncated or
// followed. The mode is that of any new file (0666 less the umask).
class TImageFile {
 public:
  // Throws TFileNameTaken when the name is taken, else "ファイル %s を作成できません" with the
  // file's full name, and the system's reason after it when there is one; a name the file system
  // cannot hold as written (a NUL in it) is refused.
  explicit TImageFile(const QString& fileName);
  // Without Commit, the file goes.
  ~TImageFile();
  TImageFile(const TImageFile&) = delete;
  TImageFile& operator=(const TImageFile&) = delete;

  // Writes all bytes or throws "ストリームへの書き込みエラー" (with the system's reason).
  void Write(const void* data, std::size_t size);
  // The same for pieces written one after another, in as few system calls as the system allows.
  void Write(std::span<const std::span<const std::uint8_t>> pieces);

  // Gives the written file its name and closes it. Throws TFileNameTaken when the name was taken
  // meanwhile, the creation error when the name cannot be made, the write error when closing
  // reports that the bytes did not reach the file; the file is gone after any of them.
  void Commit();

 private:
  void LinkUnnamed();
  void LinkTemporary();
  QString CreationError(int code) const;
  [[noreturn]] void ThrowLinkError(int code) const;
  [[noreturn]] static void ThrowWriteError(int code);
  void Step(const char* what) const;

  QString fileName_;
  QByteArray path_;
  // The hidden temporary name, empty while the file has none.
  QByteArray temporary_;
  int fd_ = -1;
};

// The name as the user reads it in an error box: relative names are resolved against the
// current directory, nothing else is changed.
QString FullFileName(const QString& fileName);

// Seams for the tests that kill a save part way. `step`, when set, runs after each system call
// that changes what is on the disk, with its name; `withoutUnnamedFiles` makes every folder
// behave as one on a file system without O_TMPFILE.
struct TImageFileTestHooks {
  void (*step)(const char* what) = nullptr;
  bool withoutUnnamedFiles = false;
};
extern TImageFileTestHooks imageFileTestHooks;

}  // namespace temirio
