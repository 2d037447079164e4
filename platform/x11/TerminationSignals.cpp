#include "TerminationSignals.h"

#include <cerrno>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace temirio {
namespace {

// The write end of the pipe, -1 once its reader is gone; the handler only reads it.
volatile std::sig_atomic_t g_writeEnd = -1;
constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

// Only async-signal-safe work here: one byte into the pipe, which the event loop reads. The
// interrupted code may be about to look at errno, so the write leaves it as it was.
void OnSignal(int) {
  const int savedErrno = errno;
  const int fd = g_writeEnd;
  if (fd >= 0) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(fd, &byte, 1);
  }
  errno = savedErrno;
}

}  // namespace

TTerminationSignals::TTerminationSignals(std::function<void()> onSignal)
    : onSignal_(std::move(onSignal)) {
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, fds_) != 0) return;
  g_writeEnd = fds_[0];
  notifier_ = new QSocketNotifier(fds_[1], QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, [this] {
    char bytes[16];
    while (::read(fds_[1], bytes, sizeof bytes) > 0) {
    }
    if (onSignal_) onSignal_();
  });
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (const int signal : kSignals) ::sigaction(signal, &action, nullptr);
}

// The handlers stay until the process exits: a second signal while the program ends (the
// closing steps, Qt's own clean-up) must not kill it by the default action. Without a reader
// they do nothing.
TTerminationSignals::~TTerminationSignals() {
  g_writeEnd = -1;
  for (const int fd : fds_) {
    if (fd >= 0) ::close(fd);
  }
}

}  // namespace temirio
