#include "KWinScreenShot.h"

#include "Exception.h"
#include "QImagePixels.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusUnixFileDescriptor>
#include <QDBusVariant>
#include <QDeadlineTimer>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace temirio {

namespace {

const QString kService = QStringLiteral("org.kde.KWin");
const QString kPath = QStringLiteral("/org/kde/KWin/ScreenShot2");
const QString kInterface = QStringLiteral("org.kde.KWin.ScreenShot2");
constexpr int kCaptureTimeoutMs = 10000;
constexpr int kProbeTimeoutMs = 3000;

QString CannotCapture(const QString& detail) {
  return QStringLiteral("画面を取り込めません (KWin: %1)").arg(detail);
}

// A pipe whose ends close with it.
struct Pipe {
  Pipe() {
    if (pipe2(ends, O_CLOEXEC) != 0) {
      throw Exception(CannotCapture(QStringLiteral("パイプを作れません")));
    }
  }
  ~Pipe() {
    CloseWriteEnd();
    close(ends[0]);
  }
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;
  void CloseWriteEnd() {
    if (ends[1] >= 0) close(ends[1]);
    ends[1] = -1;
  }
  int ends[2] = {-1, -1};
};

// The bytes of `size` that KWin writes to the pipe. The pipe ends only once every copy of its
// write end is gone, and the pending call keeps one in the message it sent: the reply's size
// says when the pixels are all there, and a pipe that ends early means KWin wrote no more.
QByteArray ReadPixels(int fd, qint64 size, const QDeadlineTimer& deadline) {
  QByteArray bytes;
  bytes.reserve(size);
  char chunk[65536];
  while (bytes.size() < size) {
    pollfd readable{fd, POLLIN, 0};
    const int ready = poll(&readable, 1, static_cast<int>(deadline.remainingTime()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready == 0) throw Exception(QStringLiteral("画像が届きません"));
    const auto wanted = static_cast<std::size_t>(std::min<qint64>(size - bytes.size(), sizeof chunk));
    const ssize_t count = ready < 0 ? -1 : read(fd, chunk, wanted);
    if (count == 0) break;
    if (count < 0) {
      if (errno == EINTR) continue;
      throw Exception(QStringLiteral("画像を読み込めません"));
    }
    bytes.append(chunk, count);
  }
  return bytes;
}

// The image, or nullopt when KWin says there is no such window.
std::optional<QImage> Capture(const QDBusConnection& bus, const QString& method,
                              QVariantMap options) {
  options.insert(QStringLiteral("include-cursor"), false);
  options.insert(QStringLiteral("native-resolution"), true);
  // Our own windows are on the screen as the user sees it, as they are on X11.
  options.insert(QStringLiteral("hide-caller-windows"), false);
  const QDeadlineTimer deadline(kCaptureTimeoutMs);
  Pipe pipe;
  QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, method);
  call.setAutoStartService(false);
  call << options << QVariant::fromValue(QDBusUnixFileDescriptor(pipe.ends[1]));
  pipe.CloseWriteEnd();
  // KWin answers before it writes the pixels, from a thread of its own, so the answer can be
  // awaited first whatever the image's size.
  const QDBusMessage answer = bus.call(call, QDBus::Block, kCaptureTimeoutMs);
  call = QDBusMessage();
  if (answer.type() == QDBusMessage::ErrorMessage) {
    const QString name = answer.errorName();
    if (name == u"org.kde.KWin.ScreenShot2.Error.InvalidWindow") return std::nullopt;
    if (name == u"org.kde.KWin.ScreenShot2.Error.NoAuthorized") {
      throw Exception(CannotCapture(QStringLiteral(
          "このプログラムには許可がありません。インストールされた Temirio をメニューから、"
          "またはデスクトップ エントリーの Exec のパスで起動してください")));
    }
    throw Exception(CannotCapture(answer.errorMessage()));
  }
  if (answer.type() != QDBusMessage::ReplyMessage || answer.arguments().isEmpty()) {
    throw Exception(CannotCapture(QStringLiteral("答えが読めません")));
  }
  const QVariantMap results = qdbus_cast<QVariantMap>(answer.arguments().first());
  try {
    const qint64 size = RawPixelBytes(results);
    return ImageOfRawPixels(results, ReadPixels(pipe.ends[0], size, deadline));
  } catch (const Exception& error) {
    throw Exception(CannotCapture(error.Message()));
  }
}

}  // namespace

bool KWinScreenShotOffered(const QDBusConnection& bus) {
  QDBusMessage get = QDBusMessage::createMethodCall(
      kService, kPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
  get.setAutoStartService(false);
  get << kInterface << QStringLiteral("Version");
  const QDBusMessage answer = bus.call(get, QDBus::Block, kProbeTimeoutMs);
  if (answer.type() != QDBusMessage::ReplyMessage || answer.arguments().isEmpty()) return false;
  return answer.arguments().first().value<QDBusVariant>().variant().toUInt() >= 3;
}

QImage KWinCaptureWorkspace(const QDBusConnection& bus) {
  auto image = Capture(bus, QStringLiteral("CaptureWorkspace"), {});
  if (!image) throw Exception(CannotCapture(QStringLiteral("画面がありません")));
  return *image;
}

std::optional<QImage> KWinCaptureActiveWindow(const QDBusConnection& bus, bool withDecoration) {
  return Capture(bus, QStringLiteral("CaptureActiveWindow"),
                 {{QStringLiteral("include-decoration"), withDecoration},
                  {QStringLiteral("include-shadow"), false}});
}

}  // namespace temirio
