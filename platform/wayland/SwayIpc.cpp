/*
 * Talks to sway over its IPC socket in two ways. SwayRequest opens a connection, sends one
 * message, waits for the reply and closes it. SwayEvents subscribes with the same blocking
 * exchange, then keeps the descriptor and lets a notifier drive Read from the event loop, which
 * gathers bytes, cuts them into whole messages and passes them to the handler. Failures up to the
 * subscription throw with the caller's text; later ones on the connection just close it.
 */
#include "SwayIpc.h"

#include "Exception.h"
#include "I3Ipc.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSocketNotifier>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <utility>

namespace temirio {

namespace {

using Clock = std::chrono::steady_clock;
// The time for the whole reply, header and payload together; connecting and sending are not
// counted.
constexpr std::chrono::seconds kAnswerTime{5};

// The cause of a failure; SwayRequest puts the caller's text before it.
Exception SystemError() { return Exception(QString::fromLocal8Bit(std::strerror(errno))); }

class Socket {
 public:
  explicit Socket(const QString& path) : fd_(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    if (fd_ < 0) throw SystemError();
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = path.toLocal8Bit();
    // An equal length is refused too, which keeps a zero byte after the name.
    if (name.size() >= static_cast<qsizetype>(sizeof address.sun_path)) {
      throw Exception(QStringLiteral("ソケットの名前が長すぎます"));
    }
    std::memcpy(address.sun_path, name.constData(), static_cast<std::size_t>(name.size()));
    if (connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
      throw SystemError();
    }
  }
  ~Socket() {
    if (fd_ >= 0) close(fd_);
  }
  // The descriptor, which the caller closes from now on.
  int Release() { return std::exchange(fd_, -1); }
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;

  void Send(const QByteArray& bytes) {
    qsizetype sent = 0;
    while (sent < bytes.size()) {
      // MSG_NOSIGNAL turns a closed peer into an error return, where SIGPIPE could end the
      // program. A short send goes on after the bytes already taken.
      const ssize_t n = send(fd_, bytes.constData() + sent, static_cast<std::size_t>(bytes.size() - sent),
                             MSG_NOSIGNAL);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) throw SystemError();
      sent += n;
    }
  }

  // Reads exactly the size asked for, so whatever follows stays in the socket for the next call.
  // Each turn waits only for what is left until the deadline, so a trickle of bytes cannot extend
  // it.
  QByteArray Receive(qsizetype size, Clock::time_point deadline) {
    QByteArray bytes(size, Qt::Uninitialized);
    qsizetype got = 0;
    while (got < size) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
      pollfd watched{fd_, POLLIN, 0};
      const int polled = left.count() > 0 ? poll(&watched, 1, static_cast<int>(left.count())) : 0;
      if (polled < 0 && errno == EINTR) continue;
      if (polled < 0) throw SystemError();
      if (polled == 0) throw Exception(QStringLiteral("応答がありません"));
      const ssize_t n = recv(fd_, bytes.data() + got, static_cast<std::size_t>(size - got), 0);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) throw SystemError();
      if (n == 0) throw Exception(QStringLiteral("接続が切れました"));
      got += n;
    }
    return bytes;
  }

 private:
  int fd_;
};

}  // namespace

QByteArray SwayRequest(const QString& failure, const QString& socketPath, std::uint32_t type,
                       const QByteArray& payload) {
  try {
    Socket socket(socketPath);
    socket.Send(I3IpcMessage(type, payload));
    const auto deadline = Clock::now() + kAnswerTime;
    const TI3IpcHeader header = ParseI3IpcHeader(socket.Receive(kI3IpcHeaderSize, deadline));
    return socket.Receive(static_cast<qsizetype>(header.length), deadline);
  } catch (const Exception& error) {
    throw Exception(QStringLiteral("%1 (%2)").arg(failure, error.Message()));
  }
}

SwayEvents::SwayEvents(const QString& failure, const QString& socketPath,
                       const QByteArray& subscription, THandler onEvent)
    : onEvent_(std::move(onEvent)) {
  try {
    Socket socket(socketPath);
    socket.Send(I3IpcMessage(kI3IpcSubscribe, subscription));
    const auto deadline = Clock::now() + kAnswerTime;
    const TI3IpcHeader header = ParseI3IpcHeader(socket.Receive(kI3IpcHeaderSize, deadline));
    const QByteArray reply = socket.Receive(static_cast<qsizetype>(header.length), deadline);
    if (!QJsonDocument::fromJson(reply).object().value(u"success").toBool()) {
      throw Exception(QStringLiteral("イベントを受け取れません"));
    }
    // From here the descriptor belongs to this object; otherwise the local socket would close it
    // at the end of the block.
    fd_ = socket.Release();
  } catch (const Exception& error) {
    throw Exception(QStringLiteral("%1 (%2)").arg(failure, error.Message()));
  }
  // Events that came right behind the reply are still in the socket, so the notifier reports them.
  notifier_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
  connect(notifier_.get(), &QSocketNotifier::activated, this, [this] { Read(); });
}

SwayEvents::~SwayEvents() { Close(); }

void SwayEvents::Read() {
  for (;;) {
    char buffer[4096];
    const ssize_t n = recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    if (n <= 0) return Close();
    received_.append(buffer, n);
  }
  // One read can bring several messages or only part of one; an incomplete tail stays in the
  // buffer until more arrives.
  while (received_.size() >= kI3IpcHeaderSize) {
    TI3IpcHeader header;
    try {
      header = ParseI3IpcHeader(received_.first(kI3IpcHeaderSize));
    } catch (const Exception&) {
      return Close();
    }
    const qsizetype size = kI3IpcHeaderSize + static_cast<qsizetype>(header.length);
    if (received_.size() < size) break;
    const QByteArray payload = received_.mid(kI3IpcHeaderSize, size - kI3IpcHeaderSize);
    // Removed before the handler runs, so a handler that throws does not leave the same message to
    // be handed on twice.
    received_.remove(0, size);
    if (onEvent_) onEvent_(header.type, payload);
  }
}

// Also reached from the notifier's own signal: it is only turned off, and goes with us.
void SwayEvents::Close() {
  if (notifier_) notifier_->setEnabled(false);
  if (fd_ >= 0) close(fd_);
  // Marks the descriptor as closed, so that the destructor does not close the same number again
  // after Read did.
  fd_ = -1;
}

}  // namespace temirio
