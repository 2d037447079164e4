#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <gtest/gtest.h>

#include <sys/mount.h>
#include <unistd.h>

namespace temirio {

// A tmpfs of a few pages mounted on a folder for the length of a test: a disk that really fills
// up. Mounting needs root; SKIP_WITHOUT_A_SMALL_DISK skips the test where it was not mounted.
class SmallDisk {
 public:
  explicit SmallDisk(const QString& folder) : folder_(QFile::encodeName(folder)) {
    QDir().mkpath(folder);
    mounted_ = ::mount("tmpfs", folder_.constData(), "tmpfs", 0, "size=64k,mode=0755") == 0;
  }
  ~SmallDisk() {
    if (mounted_) ::umount2(folder_.constData(), MNT_DETACH);
  }
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;
  bool Mounted() const { return mounted_; }
  // From now on nobody, root included, may write to the disk: a read-only medium.
  bool MakeReadOnly() const {
    return mounted_ && ::mount(nullptr, folder_.constData(), nullptr, MS_REMOUNT | MS_RDONLY,
                               nullptr) == 0;
  }

  // Appends to a file until not one more byte fits; the number of bytes it took, -1 when the
  // file could not be opened.
  static qint64 FillUp(const QString& path) {
    QFile filler(path);
    if (!filler.open(QIODevice::Append | QIODevice::Unbuffered)) return -1;
    const QByteArray page(4096, 'f');
    qint64 total = 0;
    while (filler.write(page) == page.size()) total += page.size();
    while (filler.write("f", 1) == 1) ++total;
    return total;
  }

 private:
  QByteArray folder_;
  bool mounted_ = false;
};

#define SKIP_WITHOUT_A_SMALL_DISK(disk)                                                   \
  if (geteuid() != 0) GTEST_SKIP() << "mounting a small tmpfs needs root: not tested";  \
  if (!(disk).Mounted()) GTEST_SKIP() << "mounting a tmpfs was refused: not tested"

}  // namespace temirio
