// Leaks on purpose, so that the sanitizer run can show it still catches a leak of the program's
// own: an xcb reply never freed, and memory taken in a Qt timer handler and never given back.
// Both are allocated through the libraries, which is where a broad suppression would hide them.
//   leak_probe none | xcb-reply | timer-handler
// "none" takes the same paths and frees everything: it must pass.
#include <QApplication>
#include <QTimer>
#include <xcb/xcb.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr std::size_t kTimerLeakBytes = 4321;  // a size to recognise in the report

[[gnu::noinline]] void AskForInputFocus(bool leak) {
  xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(connection)) {
    std::fputs("leak_probe: no X server\n", stderr);
    std::exit(2);
  }
  xcb_get_input_focus_reply_t* volatile reply =
      xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr);
  if (!leak) std::free(reply);
  xcb_disconnect(connection);
}

[[gnu::noinline]] void HandleTimer(bool leak) {
  char* volatile bytes = new char[kTimerLeakBytes];
  if (!leak) delete[] bytes;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  const char* mode = argc > 1 ? argv[1] : "";
  const bool none = std::strcmp(mode, "none") == 0;
  if (!none && std::strcmp(mode, "xcb-reply") != 0 && std::strcmp(mode, "timer-handler") != 0) {
    std::fputs("usage: leak_probe none|xcb-reply|timer-handler\n", stderr);
    return 2;
  }
  AskForInputFocus(std::strcmp(mode, "xcb-reply") == 0);
  QTimer::singleShot(0, &application, [&] {
    HandleTimer(std::strcmp(mode, "timer-handler") == 0);
    QCoreApplication::quit();
  });
  return QApplication::exec();
}
