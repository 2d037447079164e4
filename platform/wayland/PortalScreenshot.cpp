#include "PortalScreenshot.h"

#include "Exception.h"
#include "PortalNames.h"
#include "PortalRequests.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QFile>
#include <QThread>
#include <QUrl>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>

namespace temirio {

namespace {

const QString kInterface = QStringLiteral("org.freedesktop.portal.Screenshot");
constexpr int kProbeTimeoutMs = 5000;
constexpr int kCallTimeoutMs = 10000;
// GNOME asks the user the first time: the answer may take a while.
constexpr std::chrono::seconds kResponseTimeout{60};

QString CannotCapture(const QString& detail) {
  return QStringLiteral("画面を取り込めません (デスクトップ ポータル: %1)").arg(detail);
}

// The Request object's Response signal, received on a thread of its own: the capture waits for
// it without running the event loop, so no hotkey, timer or click is dispatched in the middle of
// a capture.
class ResponseCatcher : public QObject {
  Q_OBJECT

 public:
  struct TResponse {
    uint code = 2;
    QVariantMap results;
  };

  std::optional<TResponse> WaitFor(std::chrono::steady_clock::duration timeout) {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, timeout, [this] { return response_.has_value(); });
    return response_;
  }

 public slots:
  void Response(uint code, const QVariantMap& results) {
    {
      const std::lock_guard lock(mutex_);
      if (!response_) response_ = TResponse{code, results};
    }
    changed_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::optional<TResponse> response_;
};

// The catcher's thread, running while the request is out.
class CatcherThread {
 public:
  CatcherThread() {
    catcher_.moveToThread(&thread_);
    thread_.start();
  }
  ~CatcherThread() {
    thread_.quit();
    thread_.wait();
  }
  ResponseCatcher& Catcher() { return catcher_; }

 private:
  QThread thread_;
  ResponseCatcher catcher_;
};

// A subscription to one Request object's Response, ended with it.
class ResponseSubscription {
 public:
  ResponseSubscription(QDBusConnection bus, QString path, ResponseCatcher& catcher)
      : bus_(std::move(bus)), path_(std::move(path)), catcher_(catcher) {
    if (!bus_.connect(kPortalService, path_, kPortalRequestInterface, QStringLiteral("Response"), &catcher_,
                      SLOT(Response(uint, QVariantMap)))) {
      throw Exception(CannotCapture(QStringLiteral("応答を待てません")));
    }
  }
  ~ResponseSubscription() {
    bus_.disconnect(kPortalService, path_, kPortalRequestInterface, QStringLiteral("Response"), &catcher_,
                    SLOT(Response(uint, QVariantMap)));
  }
  ResponseSubscription(const ResponseSubscription&) = delete;
  ResponseSubscription& operator=(const ResponseSubscription&) = delete;
  const QString& Path() const { return path_; }

 private:
  QDBusConnection bus_;
  QString path_;
  ResponseCatcher& catcher_;
};

// The image at the local file the portal names, read and then removed.
QImage ImageOfResponseFile(const QVariantMap& results) {
  const QUrl uri(results.value(QStringLiteral("uri")).toString());
  if (!uri.isLocalFile() || !uri.host().isEmpty()) {
    throw Exception(CannotCapture(
        QStringLiteral("画像の場所 %1 はこのコンピューターのファイルではありません")
            .arg(uri.toDisplayString())));
  }
  const QString path = uri.toLocalFile();
  QImage image(path);
  QFile::remove(path);
  if (image.isNull()) {
    throw Exception(CannotCapture(QStringLiteral("画像 %1 を読み込めません").arg(path)));
  }
  return image.convertToFormat(QImage::Format_RGB32);
}

}  // namespace

bool ScreenshotPortalOffered(const QDBusConnection& bus) {
  return PortalOffers(bus, kInterface, kProbeTimeoutMs);
}

QImage PortalScreenshot(const QDBusConnection& bus) {
  if (!bus.isConnected()) throw Exception(CannotCapture(QStringLiteral("セッション バスがありません")));
  const QString token = NextPortalToken();
  CatcherThread thread;
  std::optional<ResponseSubscription> subscription;
  subscription.emplace(bus, PortalRequestPath(bus, token), thread.Catcher());

  QDBusMessage call = QDBusMessage::createMethodCall(kPortalService, kPortalPath, kInterface,
                                                     QStringLiteral("Screenshot"));
  call << QString() << QVariantMap{{QStringLiteral("handle_token"), token},
                                   {QStringLiteral("interactive"), false}};
  const QDBusMessage answer = bus.call(call, QDBus::Block, kCallTimeoutMs);
  if (answer.type() != QDBusMessage::ReplyMessage || answer.arguments().isEmpty()) {
    throw Exception(CannotCapture(answer.errorMessage()));
  }
  // A portal older than the token's path answers with a path of its own.
  const QString handle = answer.arguments().first().value<QDBusObjectPath>().path();
  if (handle != subscription->Path()) subscription.emplace(bus, handle, thread.Catcher());

  const auto response = thread.Catcher().WaitFor(kResponseTimeout);
  if (!response) throw Exception(CannotCapture(QStringLiteral("答えがありません")));
  switch (response->code) {
    case 0: return ImageOfResponseFile(response->results);
    case 1: throw Exception(CannotCapture(QStringLiteral("取り込みは取り消されました")));
    default:
      throw Exception(CannotCapture(QStringLiteral("デスクトップが取り込みを許可しませんでした")));
  }
}

}  // namespace temirio

#include "PortalScreenshot.moc"
