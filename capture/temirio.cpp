// The program body: runs a command line's command, refuses a second instance and runs the hidden
// resident main window with its control service.
#include "ControlCommandLine.h"
#include "ControlService.h"
#include "DBusControlClient.h"
#include "DBusControlService.h"
#include "DBusSessionInstance.h"
#include "DBusShortcutsPortal.h"
#include "ErrorDisplay.h"
#include "Exception.h"
#include "LinuxProcessMemory.h"
#include "ProgramPlaces.h"
#include "QtDesktop.h"
#include "QtMessageBoxes.h"
#include "QtTranslation.h"
#include "QtTrayIcon.h"
#include "SingleInstance.h"
#include "StderrMessageBoxes.h"
#include "TerminationSignals.h"
#include "Unit2.h"
#include "QtPrinter.h"
#include "SdlAudioOutput.h"
#include "WaylandCompositor.h"
#include "SwayKeyBinder.h"
#include "WaylandKeyGrabber.h"
#include "WaylandScreenGrabber.h"
#include "WaylandSession.h"
#include "WorkerPool.h"
#include "XcbKeyGrabber.h"
#include "XcbScreenGrabber.h"
#include "main.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QScreen>
#include <QSessionManager>
#include <QStringList>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>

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
      mainWindow_.CloseProgram(TCaptMain::TEndRequest::Outside);
    }
    return false;
  }

 private:
  TCaptMain& mainWindow_;
};

// A command of the command line: the usage and the version touch neither the display nor the
// settings, and a call goes to the running program and starts nothing.
int RunCommand(int argc, char** argv, const TControlCommand& command) {
  switch (command.action) {
    case TControlCommand::Action::Help:
      std::fputs(UsageText().toUtf8().constData(), stdout);
      return kCommandDone;
    case TControlCommand::Action::Version:
      std::printf("%s\n", VersionText().toUtf8().constData());
      return kCommandDone;
    case TControlCommand::Action::Misuse:
      std::fprintf(stderr, "temirio: %s\n\n%s", command.error.toUtf8().constData(),
                   UsageText().toUtf8().constData());
      return kCommandMisuse;
    case TControlCommand::Action::Call: break;
    case TControlCommand::Action::Run: return kCommandDone;
  }
  const QCoreApplication application(argc, argv);
  const TControlCallOutcome outcome = CallRunningProgram(
      command.method, command.arguments, QString::fromLocal8Bit(qgetenv("DISPLAY")));
  if (outcome.done) return kCommandDone;
  std::fprintf(stderr, "temirio: %s\n", outcome.message.toUtf8().constData());
  return kCommandNotDone;
}

// Said once at the start, when commands of the command line cannot reach this program.
void ReportControlService(const TDBusControlService& service) {
  switch (service.State()) {
    case TDBusControlService::TState::Serving: return;
    case TDBusControlService::TState::NoBus:
      std::fputs("temirio: セッション バスに接続できないため、"
                 "コマンド ライン (temirio --capture など) からは操作できません\n",
                 stderr);
      return;
    case TDBusControlService::TState::NameTaken: {
      const QString owner = service.OwnerDisplay().isEmpty()
                                ? QStringLiteral("別のディスプレイ")
                                : QStringLiteral("ディスプレイ %1 ").arg(service.OwnerDisplay());
      std::fprintf(stderr,
                   "temirio: コマンド ライン (temirio --capture など) のコマンドは、"
                   "このプログラムでなく先に起動した%sの Temirio に届きます\n",
                   owner.toUtf8().constData());
      return;
    }
  }
}

// The hotkeys of a Wayland session, in this order: the GlobalShortcuts portal where the desktop
// offers it, sway's own bindings where sway runs, otherwise refused with the way around it.
std::unique_ptr<IKeyGrabber> WaylandKeys() {
  if (GlobalShortcutsOffered()) {
    return std::make_unique<TGlobalShortcuts>(std::make_unique<TDBusShortcutsPortal>(),
                                              DefaultKeyboardMap());
  }
  const QString swaySocket = QString::fromLocal8Bit(qgetenv("SWAYSOCK"));
  if (!swaySocket.isEmpty()) return std::make_unique<SwayKeyBinder>(swaySocket);
  return std::make_unique<WaylandKeyGrabber>();
}

}  // namespace

int main(int argc, char** argv) {
  TLinuxProcessMemory::UseOneHeap();
  QStringList arguments;
  for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
  const TControlCommand command = ParseCommandLine(arguments);
  if (command.action != TControlCommand::Action::Run) return RunCommand(argc, argv, command);

  // A Wayland session needs no X server: the windows, the boxes and the tray run on Qt's
  // Wayland platform, and on X (XWayland) only where no compositor answers. An X11 session marks
  // its one instance on the X display (several displays may share one session bus), a Wayland
  // session through the control service's name on its own session bus.
  const bool waylandSession = IsWaylandSession();
  std::unique_ptr<const TSingleInstance> displayInstance;
  if (waylandSession) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
      const QString problem = CompositorConnectionProblem();
      if (!problem.isEmpty() && qEnvironmentVariableIsEmpty("DISPLAY")) {
        std::fprintf(stderr, "temirio: %s\n", problem.toLocal8Bit().constData());
        return 1;
      }
      qputenv("QT_QPA_PLATFORM", problem.isEmpty() ? "wayland" : "xcb");
    }
  } else {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "xcb");
    try {
      displayInstance = std::make_unique<const TSingleInstance>(QStringLiteral("TCaptMain"));
    } catch (const Exception&) {
      const QByteArray display = qgetenv("DISPLAY");
      const QByteArray which =
          display.isEmpty() ? QByteArray("DISPLAY が設定されていません") : "DISPLAY=" + display;
      std::fprintf(stderr, "temirio: X サーバーに接続できません (%s)\n", which.constData());
      return 1;
    }
  }

  QApplication application(argc, argv);
  InstallQtJapanese(application);
  QtMessageBoxes qtMessages;
  // Qt paints nothing on an indexed-colour screen (8 bits and less): its boxes would be blank,
  // so their texts go to standard error as well.
  TStderrMessageBoxes echoedMessages(qtMessages);
  const QScreen* screen = QGuiApplication::primaryScreen();
  IMessageBoxes& messages = screen && screen->depth() <= 8
                                ? static_cast<IMessageBoxes&>(echoedMessages)
                                : static_cast<IMessageBoxes&>(qtMessages);

  // Without a session bus a Wayland session cannot tell a second start; it runs, and says at
  // start that no command reaches it (ReportControlService).
  std::optional<const TDBusSessionInstance> sessionInstance;
  if (waylandSession) sessionInstance.emplace();
  const bool second = waylandSession
                          ? sessionInstance->State() == TDBusSessionInstance::TState::Second
                          : !displayInstance->First();
  if (second) {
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

  // XWayland's root window shows only the X clients, black elsewhere, and takes no key that a
  // Wayland window has the focus for: in a Wayland session nothing is grabbed through X.
  std::unique_ptr<IScreenGrabber> screenGrabber;
  std::unique_ptr<IKeyGrabber> keys;
  if (waylandSession) {
    screenGrabber = std::make_unique<WaylandScreenGrabber>();
    keys = WaylandKeys();
  } else {
    screenGrabber = std::make_unique<XcbScreenGrabber>();
    keys = std::make_unique<XcbKeyGrabber>();
  }
  QtTrayIcon tray;
  QtDesktop desktop(QGuiApplication::platformName() != u"wayland");
  QtPrinter printer;
  SdlAudioOutput audio;
  TLinuxProcessMemory memory;
  // Outlives the main window: a build it posted at start-up may still be running at the close.
  TWorkerPool workers(CaptureWorkerThreads());
  TCaptMain mainWindow(
      {messages, *screenGrabber, tray, desktop, printer, audio, *keys, memory, workers},
      places.settingsFile);
  CaptMain = &mainWindow;
  mainWindow.NewSettingsDialog = NewCaptProp;
  std::atexit(SaveSettingsAtAbruptExit);

  // Told to end (kill, Ctrl+C, a closed terminal): the same closing steps as "終了", so the
  // settings are kept. Qt's own quit (the session's end) takes the same way.
  const TTerminationSignals termination(
      [&] { mainWindow.CloseProgram(TCaptMain::TEndRequest::Outside); });
  QuitRequests quitRequests(mainWindow);
  application.installEventFilter(&quitRequests);
  QObject::connect(&application, &QCoreApplication::aboutToQuit, &mainWindow,
                   [&] { mainWindow.CloseProgram(TCaptMain::TEndRequest::Outside); });
  // A session save is not the session's end, and a log-out may still be called off: the
  // settings are written and the program goes on.
  QObject::connect(&application, &QGuiApplication::commitDataRequest, &mainWindow,
                   [&](QSessionManager&) { RunGuarded(messages, [&] { mainWindow.SaveSettings(); }); });

  RunGuarded(messages, [&] { mainWindow.FormCreate(); });
  for (const QString& line : mainWindow.NotPossibleHotKeyLines()) {
    std::fprintf(stderr, "temirio: %s\n", line.toLocal8Bit().constData());
  }
  // Told to end while the first start's welcome box was open: the closing steps have run, and
  // an event loop started now would never end.
  if (mainWindow.Closed()) return mainWindow.ExitStatus();
  // Commands from outside come once the program has started: the one instance of this display,
  // and on the session bus the one that took the name first (in a Wayland session, at the start
  // above). A Wayland session's program names no X display: its screen is the session's.
  TControlService control(mainWindow);
  const TDBusControlService controlBus(
      control, waylandSession ? QString() : QString::fromLocal8Bit(qgetenv("DISPLAY")));
  ReportControlService(controlBus);
  QApplication::exec();
  // The main loop ends only through CloseProgram, unless Qt ends it itself.
  mainWindow.CloseProgram(TCaptMain::TEndRequest::Outside);
  return mainWindow.ExitStatus();
}
