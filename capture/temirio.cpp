// The program body: refuses a second instance and runs the hidden resident main window.
#include "ErrorDisplay.h"
#include "Exception.h"
#include "LinuxProcessMemory.h"
#include "ProgramPlaces.h"
#include "QtDesktop.h"
#include "QtMessageBoxes.h"
#include "QtTrayIcon.h"
#include "SingleInstance.h"
#include "StderrMessageBoxes.h"
#include "TerminationSignals.h"
#include "QtPrinter.h"
#include "SdlAudioOutput.h"
#include "XcbKeyGrabber.h"
#include "XcbScreenGrabber.h"
#include "main.h"

#include <QApplication>
#include <QEvent>
#include <QScreen>
#include <QSessionManager>

#include <cstdio>
#include <cstdlib>
#include <memory>

using namespace temirio;

namespace {

// Qt ends the process with exit(1) when the X connection breaks (the session ended abruptly,
// the server died). Writing the settings file needs no display, so the settings survive that too.
void SaveSettingsAtAbruptExit() {
  if (CaptMain == nullptr || CaptMain->Closed()) return;
  try {
    CaptMain->SaveSettings();
  } catch (const Exception& error) {
    std::fprintf(stderr, "temirio: %s\n", error.what());
  }
}

// The session manager's "die" reaches Qt as a Quit event, which before the main loop runs (the
// first start's welcome box) does nothing at all in Qt 6.4: the program ends by its own way.
class QuitRequests : public QObject {
 public:
  explicit QuitRequests(TCaptMain& mainWindow) : mainWindow_(mainWindow) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == QCoreApplication::instance() && event->type() == QEvent::Quit) {
      mainWindow_.CloseProgram();
    }
    return false;
  }

 private:
  TCaptMain& mainWindow_;
};

}  // namespace

int main(int argc, char** argv) {
  TLinuxProcessMemory::UseOneHeap();
  // Hotkeys and screen grabs are X11's: under a Wayland session the program runs on XWayland.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "xcb");

  std::unique_ptr<const TSingleInstance> instance;
  try {
    instance = std::make_unique<const TSingleInstance>(QStringLiteral("TCaptMain"));
  } catch (const Exception&) {
    const QByteArray display = qgetenv("DISPLAY");
    std::fprintf(stderr, "temirio: X サーバーに接続できません (DISPLAY=%s)\n",
                 display.isEmpty() ? "が設定されていません" : display.constData());
    return 1;
  }

  QApplication application(argc, argv);
  QtMessageBoxes qtMessages;
  // Qt paints nothing on an indexed-colour screen (8 bits and less): its boxes would be blank,
  // so their texts go to standard error as well.
  TStderrMessageBoxes echoedMessages(qtMessages);
  const QScreen* screen = QGuiApplication::primaryScreen();
  IMessageBoxes& messages = screen && screen->depth() <= 8
                                ? static_cast<IMessageBoxes&>(echoedMessages)
                                : static_cast<IMessageBoxes&>(qtMessages);

  if (!instance->First()) {
    messages.Show(nullptr, QStringLiteral("Temirio"), QStringLiteral("Thanks"), MessageButtons::Ok,
                  MessageIcon::None);
    return 0;
  }

  QApplication::setApplicationName(QString::fromLatin1(kApplicationTitle));
  // The name of the installed desktop entry, by which desktops match our windows to it.
  QGuiApplication::setDesktopFileName(QStringLiteral("io.github.temirio.Temirio"));
  QApplication::setWindowIcon(QtTrayIcon::Picture(TTrayPicture::Running));
  // The program lives in the tray: closing a dialog or a box must not end it.
  QApplication::setQuitOnLastWindowClosed(false);

  const TProgramPlaces places = RunningProgramPlaces();
  RunGuarded(messages, [&] { EnterWorkingFolder(places.workingFolder); });

  XcbScreenGrabber screenGrabber;
  QtTrayIcon tray;
  QtDesktop desktop;
  QtPrinter printer;
  SdlAudioOutput audio;
  XcbKeyGrabber keys;
  TLinuxProcessMemory memory;
  TCaptMain mainWindow({messages, screenGrabber, tray, desktop, printer, audio, keys, memory},
                       places.settingsFile);
  CaptMain = &mainWindow;
  std::atexit(SaveSettingsAtAbruptExit);

  // Told to end (kill, Ctrl+C, a closed terminal): the same closing steps as "終了", so the
  // settings are kept. Qt's own quit (the session's end) takes the same way.
  const TTerminationSignals termination([&] { mainWindow.CloseProgram(); });
  QuitRequests quitRequests(mainWindow);
  application.installEventFilter(&quitRequests);
  QObject::connect(&application, &QCoreApplication::aboutToQuit, &mainWindow,
                   [&] { mainWindow.CloseProgram(); });
  // A session save is not the session's end, and a log-out may still be called off: the
  // settings are written and the program goes on.
  QObject::connect(&application, &QGuiApplication::commitDataRequest, &mainWindow,
                   [&](QSessionManager&) { RunGuarded(messages, [&] { mainWindow.SaveSettings(); }); });

  RunGuarded(messages, [&] { mainWindow.FormCreate(); });
  // Told to end while the first start's welcome box was open: the closing steps have run, and
  // an event loop started now would never end.
  if (mainWindow.Closed()) return 0;
  const int status = QApplication::exec();
  mainWindow.CloseProgram();
  return status;
}
