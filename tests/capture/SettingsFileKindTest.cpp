// A settings file that is not a regular file: read and written without blocking, reported and
// left as it is. A link to a regular file is followed; a link to nothing yet makes its target.
#include "ErrorDisplay.h"
#include "Exception.h"
#include "FakeServices.h"
#include "FileReplacement.h"
#include "IniFile.h"
#include "TestFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <functional>
#include <future>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

namespace temirio {
namespace {

QByteArray Native(const QString& path) { return QFile::encodeName(path); }

std::string NotRegular(const QString& path) {
  return (path + QStringLiteral(" は通常のファイルではありません")).toStdString();
}

// The type bits of what the path itself is, and where a link points.
std::string Shape(const QString& path) {
  struct stat info {};
  if (::lstat(Native(path).constData(), &info) != 0) return "missing";
  if (S_ISLNK(info.st_mode)) return "link to " + QFileInfo(path).symLinkTarget().toStdString();
  if (S_ISFIFO(info.st_mode)) return "fifo";
  if (S_ISCHR(info.st_mode)) return "device";
  if (S_ISSOCK(info.st_mode)) return "socket";
  if (S_ISREG(info.st_mode)) return "file";
  return "other";
}

class SettingsFileKind : public ::testing::Test {
 public:
  QString Path() const { return dir.filePath(QStringLiteral("temirio.ini")); }
  QString In(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }

  void MakeFifo(const QString& path) { ASSERT_EQ(::mkfifo(Native(path).constData(), 0600), 0); }
  // As root a device node of our own, which no fault can harm; otherwise the system's.
  QString Device() {
    const QString node = In("null-device");
    if (::geteuid() == 0 && ::mknod(Native(node).constData(), S_IFCHR | 0666, ::makedev(1, 3)) == 0) {
      return node;
    }
    return QStringLiteral("/dev/null");
  }
  void MakeSocket(const QString& path) {
    socketFd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = Native(path);
    ASSERT_LT(static_cast<std::size_t>(name.size()), sizeof address.sun_path);
    std::copy(name.begin(), name.end(), address.sun_path);
    ASSERT_EQ(::bind(socketFd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  }
  void Link(const QString& target, const QString& link) {
    ASSERT_EQ(::symlink(Native(target).constData(), Native(link).constData()), 0);
  }
  void TearDown() override {
    if (socketFd >= 0) ::close(socketFd);
  }

  QTemporaryDir dir;
  FakeServices fakes;
  int socketFd = -1;
};

// The settings file in each of its shapes that is not a regular file.
const struct Case {
  const char* name;
  void (*make)(SettingsFileKind&, const QString& path);
} kCases[] = {
    {"a FIFO", [](SettingsFileKind& t, const QString& path) { t.MakeFifo(path); }},
    {"a link to a FIFO",
     [](SettingsFileKind& t, const QString& path) {
       t.MakeFifo(t.In("fifo"));
       t.Link(t.In("fifo"), path);
     }},
    {"a link to a device", [](SettingsFileKind& t, const QString& path) { t.Link(t.Device(), path); }},
    {"a socket", [](SettingsFileKind& t, const QString& path) { t.MakeSocket(path); }},
    {"a loop of links",
     [](SettingsFileKind& t, const QString& path) {
       t.Link(t.In("other.ini"), path);
       t.Link(path, t.In("other.ini"));
     }},
    {"a link to itself", [](SettingsFileKind& t, const QString& path) { t.Link(path, path); }},
};

TEST_F(SettingsFileKind, ReadingNeverWaitsOnWhatIsNotARegularFile) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const QString path = dir.filePath(QStringLiteral("read-%1.ini").arg(&c - kCases));
    c.make(*this, path);
    auto reading = std::async(std::launch::async, [&] {
      try {
        const TIniFile file(path);
        return std::string("read without an error");
      } catch (const Exception& error) {
        return error.Message().toStdString();
      }
    });
    if (reading.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
      // A reader that waits in open() for a writer is let go by one that comes and goes, so
      // the test can end.
      const int writer = ::open(Native(path).constData(), O_WRONLY | O_NONBLOCK);
      if (writer >= 0) ::close(writer);
      reading.wait();
      ADD_FAILURE() << "reading waited in open()";
      continue;
    }
    EXPECT_EQ(reading.get(), NotRegular(path));
  }
}

TEST_F(SettingsFileKind, LoadingReportsItOnceAndNoSaveTouchesIt) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const QString path = dir.filePath(QStringLiteral("load-%1.ini").arg(&c - kCases));
    c.make(*this, path);
    const std::string shape = Shape(path);
    fakes.messages.boxes.clear();
    TCaptMain main(fakes.Services(), path);
    main.CaptureSettings.Color = 3;
    main.LoadSettings();
    ASSERT_EQ(fakes.messages.boxes.size(), 1u);
    EXPECT_EQ(fakes.messages.boxes[0].text.toStdString(),
              ErrorBoxText(QString::fromStdString(NotRegular(path))).toStdString());
    EXPECT_EQ(fakes.messages.boxes[0].icon, MessageIcon::Error);
    EXPECT_EQ(main.CaptureSettings.Color, 3);  // the program goes on with what it has

    // Said once: pausing and ending go on without a box each time.
    main.SaveSettings();
    main.TogglePause();
    EXPECT_TRUE(main.Paused);
    EXPECT_EQ(fakes.messages.boxes.size(), 1u);

    // A save that meets it first says so itself, once.
    TCaptMain unread(fakes.Services(), path);
    try {
      unread.SaveSettings();
      ADD_FAILURE() << "saved";
    } catch (const Exception& error) {
      EXPECT_EQ(error.Message().toStdString(), NotRegular(path));
    }
    unread.SaveSettings();
    // The save below the program refuses it too.
    try {
      ReplaceFileContents(path, "[Prop]\nColor=1\n");
      ADD_FAILURE() << "replaced";
    } catch (const Exception& error) {
      EXPECT_EQ(error.Message().toStdString(), NotRegular(path));
    }
    EXPECT_EQ(Shape(path), shape);
  }
  const QString device = Device();
  struct stat info {};
  ASSERT_EQ(::stat(Native(device).constData(), &info), 0);
  EXPECT_TRUE(S_ISCHR(info.st_mode));
}

TEST_F(SettingsFileKind, ALinkToAFileThatIsNotThereYetWelcomesAndTheSaveMakesTheFile) {
  Link(In("real.ini"), Path());
  TCaptMain main(fakes.Services(), Path());
  main.LoadSettings();
  ASSERT_EQ(fakes.messages.boxes.size(), 1u);
  EXPECT_EQ(fakes.messages.boxes[0].icon, MessageIcon::None);  // the welcome
  main.SaveSettings();
  EXPECT_EQ(Shape(Path()), "link to " + In("real.ini").toStdString());
  EXPECT_TRUE(ReadFile(In("real.ini")).startsWith("[HotKey]\n"));

  // One into a folder that is not there is refused, and stays.
  const QString nowhere = In("nowhere.ini");
  Link(In("missing/real.ini"), nowhere);
  TCaptMain lost(fakes.Services(), nowhere);
  try {
    lost.SaveSettings();
    ADD_FAILURE() << "saved";
  } catch (const Exception& error) {
    EXPECT_EQ(error.Message(), nowhere + QStringLiteral(" に書き込めません"));
  }
  EXPECT_EQ(Shape(nowhere), "link to " + In("missing/real.ini").toStdString());
}

}  // namespace
}  // namespace temirio
