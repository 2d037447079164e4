// The whole screen and the active window through KWin's ScreenShot2 and the Screenshot portal,
// against fake services of the test's own on a private session bus: the pixels through the pipe
// at every stride and format, the portal's Request and Response, the file it leaves read and
// removed, and what is refused or fails writing no capture file.
#include "Bitmap.h"
#include "ErrorDisplay.h"
#include "Exception.h"
#include "FakeServices.h"
#include "GrabberPipeline.h"
#include "SamePixels.h"
#include "WaylandScreenGrabber.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusUnixFileDescriptor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>
#include <gtest/gtest.h>

#include <csignal>
#include <mutex>
#include <unistd.h>

namespace temirio {
namespace {

// The bus daemon, and an environment in which no compositor answers: only D-Bus can give the
// screen.
class PrivateBusEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    daemon_.start(QStringLiteral("dbus-daemon"),
                  {QStringLiteral("--session"), QStringLiteral("--nofork"),
                   QStringLiteral("--nopidfile"), QStringLiteral("--print-address")});
    ASSERT_TRUE(daemon_.waitForStarted(30000)) << "dbus-daemon did not start";
    // The address may arrive in pieces, so this waits for a whole line. A failed assertion leaves
    // SetUp at once, before the environment is changed.
    while (!daemon_.canReadLine()) {
      ASSERT_TRUE(daemon_.waitForReadyRead(30000)) << "dbus-daemon gave no address";
    }
    const QByteArray address = daemon_.readLine().trimmed();
    // This must come before the first call of sessionBus(): Qt opens that connection once, from
    // the address it finds then, and keeps it for the whole process.
    qputenv("DBUS_SESSION_BUS_ADDRESS", address);
    // Wayland clients look for the socket named by WAYLAND_DISPLAY in this directory. It is new
    // and empty, so there is nothing to connect to, even when the tests run inside a real Wayland
    // session.
    qputenv("XDG_RUNTIME_DIR", runtime_.path().toLocal8Bit());
    qputenv("WAYLAND_DISPLAY", "temirio-no-compositor");
    qunsetenv("SWAYSOCK");
    // The fake KWin writes into the capture's pipe from a thread of its own, as KWin does: a
    // capture that stops reading (an answer that does not fit its pixels) must end that write
    // with EPIPE, not the test process.
    std::signal(SIGPIPE, SIG_IGN);
    // The session bus's connection delivers nothing until the event loop has run once, as the
    // program's has before its first capture.
    ASSERT_TRUE(QDBusConnection::sessionBus().isConnected());
    QCoreApplication::processEvents();
  }
  void TearDown() override {
    daemon_.kill();
    // A QProcess should not be destroyed while its program still runs, so the end of the daemon is
    // awaited.
    daemon_.waitForFinished(30000);
  }

 private:
  QProcess daemon_;
  QTemporaryDir runtime_;
};
// The initializer registers the environment before main starts, so SetUp runs ahead of the first
// test. GoogleTest owns the object and deletes it; the variable exists only to make the call
// happen.
const auto* const busEnvironment = ::testing::AddGlobalTestEnvironment(new PrivateBusEnvironment);

// A test picture whose every pixel differs from its neighbours.
QImage Picture(int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  for (int y = 0; y < height; ++y) {
    // One step to the right changes red by 7 and one step down changes green by 5, both modulo
    // 256, so a shifted row or a misread stride shows up. Pixel (290, 195) is red 238, green 207,
    // blue 229.
    for (int x = 0; x < width; ++x) image.setPixel(x, y, qRgb(x * 7 & 255, y * 5 & 255, (x + y) & 255));
  }
  return image;
}

// Every pixel of a pfDevice bitmap against the picture.
void ExpectPixelsOf(const TBitmap& bitmap, const QImage& picture, const char* what) {
  // The sizes come first because the loops read both images by the bitmap's size. A failed ASSERT
  // here leaves only this helper; the calling test goes on.
  ASSERT_EQ(bitmap.Width(), picture.width()) << what;
  ASSERT_EQ(bitmap.Height(), picture.height()) << what;
  for (int y = 0; y < bitmap.Height(); ++y) {
    for (int x = 0; x < bitmap.Width(); ++x) {
      const std::uint8_t* p = bitmap.ScanLine(y) + 4 * x;
      // The bitmap holds blue, green, red and a fourth byte that is not compared. qRgb sets alpha
      // to 255, so the picture's pixel is made opaque as well.
      ASSERT_EQ(qRgb(p[2], p[1], p[0]), picture.pixel(x, y) | 0xFF000000u) << what << " at " << x << "," << y;
    }
  }
}

// What the fake KWin answers to one capture.
struct KWinAnswer {
  QImage image;                            // written in its own format
  int padding = 0;                         // bytes after each row
  int missingBytes = 0;                    // left out at the end
  QString type = QStringLiteral("raw");
  QString error;                           // an error name instead of the picture
};
KWinAnswer Pixels(QImage image, int padding = 0) {
  KWinAnswer answer;
  answer.image = std::move(image);
  answer.padding = padding;
  return answer;
}
KWinAnswer Refused(const QString& error) {
  KWinAnswer answer;
  answer.error = error;
  return answer;
}
// Makes an answer whose description and data can disagree: missing bytes are cut from the data
// only, while width, height and stride still describe the full image.
KWinAnswer Described(QImage image, int missingBytes, QString type) {
  KWinAnswer answer = Pixels(std::move(image));
  answer.missingBytes = missingBytes;
  answer.type = std::move(type);
  return answer;
}

// KWin's ScreenShot2, as a plugin of KWin answers: results first, then the rows through the
// pipe from a thread of its own.
class FakeKWin : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.kde.KWin.ScreenShot2")
  Q_PROPERTY(uint Version READ Version)

 public:
  explicit FakeKWin(QDBusConnection bus) : bus_(std::move(bus)) {}
  uint Version() const { return 4; }

  // The key is the D-Bus method name, with "+decoration" appended for an active window taken with
  // its frame. A later answer for the same key replaces the earlier one. The lock is needed
  // because the test calls this from its own thread while the slots run on FakeDesktop's.
  void Answer(const QString& method, KWinAnswer answer) {
    const std::lock_guard lock(mutex_);
    answers_[method] = std::move(answer);
  }
  // Takes the plain method name, without "+decoration", and gives the options of the latest call,
  // or an empty map if there was none.
  QVariantMap OptionsOf(const QString& method) {
    const std::lock_guard lock(mutex_);
    return options_.value(method);
  }

 public slots:
  // QtDBus fills in the trailing QDBusMessage itself; it is not part of the method's D-Bus
  // signature. Capture needs it to reply with an error.
  QVariantMap CaptureWorkspace(const QVariantMap& options, const QDBusUnixFileDescriptor& pipe,
                               const QDBusMessage& message) {
    return Capture(QStringLiteral("CaptureWorkspace"), options, pipe, message);
  }
  QVariantMap CaptureActiveWindow(const QVariantMap& options, const QDBusUnixFileDescriptor& pipe,
                                  const QDBusMessage& message) {
    // The two forms of a window capture are one D-Bus method told apart by an option, so the
    // option is folded into the key to let a test answer each form differently.
    return Capture(QStringLiteral("CaptureActiveWindow") +
                       (options.value(QStringLiteral("include-decoration")).toBool()
                            ? QStringLiteral("+decoration")
                            : QString()),
                   options, pipe, message);
  }

 private:
  QVariantMap Capture(const QString& method, const QVariantMap& options,
                      const QDBusUnixFileDescriptor& pipe, const QDBusMessage& message) {
    KWinAnswer answer;
    {
      // The lock covers only the bookkeeping; the answer is copied out, so the rest runs without
      // holding up the test's thread. A method without a prepared answer gets a default one: an
      // empty image and no bytes.
      const std::lock_guard lock(mutex_);
      // Cuts the key back to the method name, so "CaptureActiveWindow+decoration" is stored under
      // "CaptureActiveWindow" and both forms share one entry.
      options_[method.section(u'+', 0, 0)] = options;
      answer = answers_.value(method);
    }
    if (!answer.error.isEmpty()) {
      // Marking the reply as delayed keeps QtDBus from also sending the map returned below, which
      // would be a second reply to the same call.
      message.setDelayedReply(true);
      bus_.send(message.createErrorReply(answer.error, QStringLiteral("refused")));
      return {};
    }
    const QImage& image = answer.image;
    QByteArray bytes;
    for (int y = 0; y < image.height(); ++y) {
      // Only the bytes of the pixels are taken, without the alignment QImage may add to a scan
      // line. At 24 bits, 300 pixels give 900 bytes, and a padding of 3 makes a stride of 903.
      bytes.append(reinterpret_cast<const char*>(image.constScanLine(y)),
                   (image.width() * image.depth() + 7) / 8);
      bytes.append(answer.padding, '\xEE');
    }
    bytes.chop(answer.missingBytes);
    const int stride = (image.width() * image.depth() + 7) / 8 + answer.padding;
    // The descriptor is duplicated before the thread starts, because the one in the message is
    // closed when its owner goes away and the thread can outlive this call. Writing here instead
    // could block: 300 x 200 pixels at 4 bytes are 240000 bytes, and the reply would wait until
    // they were read.
    std::thread([fd = dup(pipe.fileDescriptor()), bytes] {
      for (qsizetype done = 0; done < bytes.size();) {
        const ssize_t count = write(fd, bytes.constData() + done, bytes.size() - done);
        // A write may take only part of the data, so the loop goes on from what was taken. An
        // error, such as a reader that has closed its end, stops it.
        if (count <= 0) break;
        done += count;
      }
      // Closing the duplicate lets the reader see the end of the data; while a write end stays
      // open, a reader waiting for more would hang.
      close(fd);
    }).detach();
    return {{QStringLiteral("type"), answer.type},
            {QStringLiteral("width"), uint(image.width())},
            {QStringLiteral("height"), uint(image.height())},
            {QStringLiteral("stride"), uint(stride)},
            {QStringLiteral("format"), uint(image.format())}};
  }

  QDBusConnection bus_;
  std::mutex mutex_;
  QMap<QString, KWinAnswer> answers_;
  QMap<QString, QVariantMap> options_;
};

// The desktop portal's Screenshot: the Response goes out before the call's own answer, as a
// quick portal may send it, on the Request path that the caller's token names.
class FakePortal : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Screenshot")
  Q_PROPERTY(uint version READ version)

 public:
  explicit FakePortal(QDBusConnection bus) : bus_(std::move(bus)) {}
  uint version() const { return 2; }

  // Sets what later requests are answered with. Code 0 comes with the address of a picture; the
  // tests use 1 for a cancelled request and 2 for a refused one.
  void Answer(uint code, QString uri) {
    const std::lock_guard lock(mutex_);
    code_ = code;
    uri_ = std::move(uri);
  }
  QVariantMap Options() {
    const std::lock_guard lock(mutex_);
    return options_;
  }

 public slots:
  QDBusObjectPath Screenshot(const QString& /*parentWindow*/, const QVariantMap& options,
                             const QDBusMessage& message) {
    const std::lock_guard lock(mutex_);
    options_ = options;
    // The caller's unique bus name becomes a path element: the leading colon is dropped and dots
    // turn into underscores. Sender ":1.42" with the token "t" gives ".../request/1_42/t".
    QString sender = message.service().mid(1);
    sender.replace(u'.', u'_');
    const QString path = QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2")
                             .arg(sender, options.value(QStringLiteral("handle_token")).toString());
    QDBusMessage response = QDBusMessage::createSignal(path, QStringLiteral("org.freedesktop.portal.Request"),
                                                       QStringLiteral("Response"));
    response << code_ << QVariantMap{{QStringLiteral("uri"), uri_}};
    // The signal leaves before the method returns its path, so a caller that subscribes only after
    // reading the answer would miss it. It has to work out the path from its own name and token
    // beforehand.
    bus_.send(response);
    return QDBusObjectPath(path);
  }

 private:
  QDBusConnection bus_;
  std::mutex mutex_;
  uint code_ = 0;
  QString uri_;
  QVariantMap options_;
};

// The fakes on a connection of their own, served by a thread of their own: the grabber blocks
// the test's thread while it waits for them.
class FakeDesktop {
 public:
  enum class Offers { KWin, Portal };
  // The connection name "fakes" is fixed, and connectToBus returns an existing connection of that
  // name, so only one FakeDesktop may live at a time.
  explicit FakeDesktop(Offers offers)
      : bus_(QDBusConnection::connectToBus(qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS"),
                                           QStringLiteral("fakes"))),
        kwin_(bus_),
        portal_(bus_) {
    // QtDBus runs slots in the thread the object lives in, so the objects move before they are
    // exported. Left on the test's thread, they could not answer while the grabber blocks it.
    kwin_.moveToThread(&thread_);
    portal_.moveToThread(&thread_);
    thread_.start();
    const auto exports = QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties;
    if (offers == Offers::KWin) {
      // The object is exported before the service name is taken, so whoever finds the name on the
      // bus also finds the object behind it.
      EXPECT_TRUE(bus_.registerObject(QStringLiteral("/org/kde/KWin/ScreenShot2"), &kwin_, exports));
      EXPECT_TRUE(bus_.registerService(QStringLiteral("org.kde.KWin")));
    } else {
      EXPECT_TRUE(bus_.registerObject(QStringLiteral("/org/freedesktop/portal/desktop"), &portal_, exports));
      EXPECT_TRUE(bus_.registerService(QStringLiteral("org.freedesktop.portal.Desktop")));
    }
  }
  ~FakeDesktop() {
    // Only one of the two names was taken; giving up the other merely returns false. Disconnecting
    // frees the connection name for the next FakeDesktop, and the thread must have ended before
    // its QThread is destroyed, which happens after the fakes are gone.
    bus_.unregisterService(QStringLiteral("org.kde.KWin"));
    bus_.unregisterService(QStringLiteral("org.freedesktop.portal.Desktop"));
    QDBusConnection::disconnectFromBus(QStringLiteral("fakes"));
    thread_.quit();
    thread_.wait();
  }
  FakeKWin& KWin() { return kwin_; }
  FakePortal& Portal() { return portal_; }

 private:
  QDBusConnection bus_;
  QThread thread_;
  FakeKWin kwin_;
  FakePortal portal_;
};

using Pipeline = TGrabberPipeline;

TEST(KWinScreenShotTest, TheWorkspaceComesThroughThePipeAtEveryStrideAndFormat) {
  FakeDesktop desktop(FakeDesktop::Offers::KWin);
  WaylandScreenGrabber grabber;
  for (const TCaptureKind kind : {TCaptureKind::WholeScreen, TCaptureKind::WindowFrame, TCaptureKind::ClientArea}) {
    EXPECT_EQ(grabber.Refusal(kind), QString());
  }
  const QImage picture = Picture(300, 200);  // more than a pipe holds
  struct Case {
    QImage::Format format;
    int padding;
  };
  // The cases vary the order of the channels, the bytes per pixel and the padding. RGBX8888 stores
  // red first, and RGB888 with 3 extra bytes has a stride that is not a multiple of four.
  for (const Case c : {Case{QImage::Format_RGB32, 0}, Case{QImage::Format_ARGB32_Premultiplied, 12},
                       Case{QImage::Format_RGBX8888, 4}, Case{QImage::Format_RGB888, 3}}) {
    desktop.KWin().Answer(QStringLiteral("CaptureWorkspace"),
                          Pixels(picture.convertToFormat(c.format), c.padding));
    const TRect screen = grabber.PrimaryScreen();
    ASSERT_EQ(screen, (TRect{0, 0, 300, 200}));
    // The bitmap starts with undefined contents, so the grab has to write each pixel itself, black
    // ones included.
    TBitmap whole(300, 200, TPixelFormat::pfDevice, TBitmap::Uninitialized{});
    grabber.GrabShared(screen, whole);
    ExpectPixelsOf(whole, picture, "whole screen");
    // A grab of its own takes the screen again; what lies outside it is black.
    TBitmap corner(20, 10, TPixelFormat::pfDevice, TBitmap::Uninitialized{});
    // The rectangle is left, top, width and height. It reaches to (310, 205) on a 300 x 200
    // screen, so only its upper left 10 x 5 pixels show the picture.
    grabber.Grab({290, 195, 20, 10}, corner);
    for (int y = 0; y < 10; ++y) {
      for (int x = 0; x < 20; ++x) {
        const std::uint8_t* p = corner.ScanLine(y) + 4 * x;
        const QRgb expected = x < 10 && y < 5 ? picture.pixel(290 + x, 195 + y) : qRgb(0, 0, 0);
        ASSERT_EQ(qRgb(p[2], p[1], p[0]), expected) << "format " << c.format << " at " << x << "," << y;
      }
    }
  }
  const QVariantMap options = desktop.KWin().OptionsOf(QStringLiteral("CaptureWorkspace"));
  EXPECT_EQ(options.value(QStringLiteral("include-cursor")), QVariant(false));
  EXPECT_EQ(options.value(QStringLiteral("hide-caller-windows")), QVariant(false));
}

TEST(KWinScreenShotTest, TheActiveWindowWithItsFrameAndItsClientAreaBecomeFiles) {
  FakeDesktop desktop(FakeDesktop::Offers::KWin);
  const QImage frame = Picture(120, 90);
  // Another size and a mirrored picture keep the client area from passing for the frame.
  const QImage client = Picture(100, 60).mirrored(true, false);
  desktop.KWin().Answer(QStringLiteral("CaptureActiveWindow+decoration"), Pixels(frame));
  desktop.KWin().Answer(QStringLiteral("CaptureActiveWindow"), Pixels(client, 8));
  Pipeline pipeline;
  pipeline.Capture(2);
  // This is read before the next capture, because both kinds store their options under the same
  // method name.
  EXPECT_EQ(desktop.KWin().OptionsOf(QStringLiteral("CaptureActiveWindow"))
                .value(QStringLiteral("include-decoration")),
            QVariant(true));
  pipeline.Capture(3);
  EXPECT_EQ(desktop.KWin().OptionsOf(QStringLiteral("CaptureActiveWindow"))
                .value(QStringLiteral("include-decoration")),
            QVariant(false));
  ASSERT_TRUE(pipeline.fakes.messages.boxes.empty()) << pipeline.fakes.messages.boxes[0].text.toStdString();
  ExpectSamePixels(pipeline.Shot(1), frame, "window with its frame");
  ExpectSamePixels(pipeline.Shot(2), client, "client area");
}

TEST(KWinScreenShotTest, WithNoActiveWindowTheWholeScreenIsTaken) {
  FakeDesktop desktop(FakeDesktop::Offers::KWin);
  const QImage screen = Picture(64, 48);
  // This error name means that no window is active. The whole screen is then taken without any
  // message, unlike the errors in the next test.
  desktop.KWin().Answer(QStringLiteral("CaptureActiveWindow+decoration"),
                        Refused(QStringLiteral("org.kde.KWin.ScreenShot2.Error.InvalidWindow")));
  desktop.KWin().Answer(QStringLiteral("CaptureWorkspace"), Pixels(screen));
  Pipeline pipeline;
  pipeline.Capture(2);
  ASSERT_TRUE(pipeline.fakes.messages.boxes.empty()) << pipeline.fakes.messages.boxes[0].text.toStdString();
  ExpectSamePixels(pipeline.Shot(1), screen, "whole screen");
}

TEST(KWinScreenShotTest, ARefusalOrAnAnswerThatDoesNotFitItsPixelsWritesNoFile) {
  struct Case {
    const char* what;
    KWinAnswer answer;
    QString says;
  };
  const QImage picture = Picture(40, 30);
  const Case cases[] = {
      {"no permission", Refused(QStringLiteral("org.kde.KWin.ScreenShot2.Error.NoAuthorized")),
       QStringLiteral("許可がありません")},
      {"cancelled", Refused(QStringLiteral("org.kde.KWin.ScreenShot2.Error.Cancelled")),
       QStringLiteral("refused")},
      {"fewer bytes than described", Described(picture, 1, QStringLiteral("raw")),
       QStringLiteral("4799 バイト")},
      {"not raw", Described(picture, 0, QStringLiteral("png")), QStringLiteral("png")},
  };
  for (const Case& c : cases) {
    FakeDesktop desktop(FakeDesktop::Offers::KWin);
    desktop.KWin().Answer(QStringLiteral("CaptureWorkspace"), c.answer);
    Pipeline pipeline;
    pipeline.Capture(1);
    // This has to be an ASSERT, since the next line reads the first box.
    ASSERT_EQ(pipeline.fakes.messages.boxes.size(), 1u) << c.what;
    const QString text = pipeline.fakes.messages.boxes[0].text;
    EXPECT_TRUE(text.startsWith(u"画面を取り込めません (KWin: ")) << c.what << ": " << text.toStdString();
    EXPECT_TRUE(text.contains(c.says)) << c.what << ": " << text.toStdString();
    EXPECT_TRUE(pipeline.Files().filter(QStringLiteral("shot")).isEmpty()) << c.what;
  }
}

TEST(ScreenshotPortalTest, TheScreenIsReadFromThePortalsFileWhichIsRemoved) {
  FakeDesktop desktop(FakeDesktop::Offers::Portal);
  QTemporaryDir portalFiles;
  const QString file = portalFiles.filePath(QStringLiteral("Screenshot.png"));
  const QImage screen = Picture(320, 240);
  // PNG is lossless, so the capture can be compared pixel by pixel with the picture saved here.
  ASSERT_TRUE(screen.save(file));
  desktop.Portal().Answer(0, QUrl::fromLocalFile(file).toString());
  Pipeline pipeline;
  EXPECT_EQ(pipeline.grabber.Refusal(TCaptureKind::WholeScreen), QString());
  EXPECT_TRUE(pipeline.grabber.Refusal(TCaptureKind::WindowFrame).contains(u"ウィンドウを取り込めません"));
  EXPECT_EQ(pipeline.grabber.Refusal(TCaptureKind::ClientArea), pipeline.grabber.Refusal(TCaptureKind::WindowFrame));
  pipeline.Capture(1);
  ASSERT_TRUE(pipeline.fakes.messages.boxes.empty()) << pipeline.fakes.messages.boxes[0].text.toStdString();
  ExpectSamePixels(pipeline.Shot(1), screen, "whole screen");
  EXPECT_FALSE(QFile::exists(file)) << "the portal's file is left";
  const QVariantMap options = desktop.Portal().Options();
  EXPECT_EQ(options.value(QStringLiteral("interactive")), QVariant(false));
  // The Request path is built from this token, so it must not be empty.
  EXPECT_FALSE(options.value(QStringLiteral("handle_token")).toString().isEmpty());
  // A window kind is refused with its reason and writes nothing.
  pipeline.Capture(2);
  ASSERT_EQ(pipeline.fakes.messages.boxes.size(), 1u);
  // The box shows the same reason that Refusal gives, with the closing period that ErrorBoxText
  // adds where needed.
  EXPECT_EQ(pipeline.fakes.messages.boxes[0].text,
            ErrorBoxText(pipeline.grabber.Refusal(TCaptureKind::WindowFrame)));
  EXPECT_EQ(pipeline.Files().filter(QStringLiteral("shot")), QStringList{QStringLiteral("shot1.bmp")});
}

TEST(ScreenshotPortalTest, ACancelledOrRefusedResponseOrAFileElsewhereWritesNoFile) {
  QTemporaryDir portalFiles;
  const QString kept = portalFiles.filePath(QStringLiteral("kept.png"));
  ASSERT_TRUE(Picture(8, 8).save(kept));
  struct Case {
    uint code;
    QString uri;
    QString says;
  };
  const Case cases[] = {
      {1, QString(), QStringLiteral("取り込みは取り消されました")},
      {2, QString(), QStringLiteral("許可しませんでした")},
      {0, QStringLiteral("https://example.org/shot.png"), QStringLiteral("このコンピューターのファイルではありません")},
      {0, QStringLiteral("file://elsewhere") + kept, QStringLiteral("このコンピューターのファイルではありません")},
      {0, QUrl::fromLocalFile(portalFiles.filePath(QStringLiteral("missing.png"))).toString(),
       QStringLiteral("を読み込めません")},
  };
  for (const Case& c : cases) {
    FakeDesktop desktop(FakeDesktop::Offers::Portal);
    desktop.Portal().Answer(c.code, c.uri);
    Pipeline pipeline;
    pipeline.Capture(1);
    ASSERT_EQ(pipeline.fakes.messages.boxes.size(), 1u) << c.code;
    const QString text = pipeline.fakes.messages.boxes[0].text;
    EXPECT_TRUE(text.startsWith(u"画面を取り込めません (デスクトップ ポータル: ")) << text.toStdString();
    EXPECT_TRUE(text.contains(c.says)) << text.toStdString();
    EXPECT_TRUE(pipeline.Files().filter(QStringLiteral("shot")).isEmpty()) << text.toStdString();
  }
  EXPECT_TRUE(QFile::exists(kept)) << "a file on another host's path was removed";
}

TEST(DesktopGrabsTest, WithNeitherKWinNorThePortalEveryKindIsRefused) {
  // No FakeDesktop exists here, so the private bus runs but neither service name is on it.
  WaylandScreenGrabber grabber;
  for (const TCaptureKind kind : {TCaptureKind::WholeScreen, TCaptureKind::WindowFrame, TCaptureKind::ClientArea}) {
    EXPECT_TRUE(grabber.Refusal(kind).contains(u"org.kde.KWin.ScreenShot2")) << grabber.Refusal(kind).toStdString();
  }
}

}  // namespace
}  // namespace temirio

#include "DesktopGrabsTest.moc"
