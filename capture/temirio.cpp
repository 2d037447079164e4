// The program body: refuses a second instance and runs the hidden resident main window.
#include "ErrorDisplay.h"
#include "QtDesktop.h"
#include "QtMessageBoxes.h"
#include "QtTrayIcon.h"
#include "SingleInstance.h"
#include "TerminationSignals.h"
#include "QtPrinter.h"
#include "SdlAudioOutput.h"
#include "XcbKeyGrabber.h"
#include "XcbScreenGrabber.h"
#include "main.h"

#include <QApplication>
#include <QSessionManager>

using namespace temirio;

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  QtMessageBoxes messages;

  const TSingleInstance instance(QStringLiteral("TCaptMain"));
  if (!instance.First()) {
    messages.Show(nullptr, QStringLiteral("Temirio"), QStringLiteral("Thanks"), MessageButtons::Ok,
                  MessageIcon::None);
    return 0;
  }

  QApplication::setApplicationName(QString::fromLatin1(kApplicationTitle));
  QApplication::setWindowIcon(QtTrayIcon::Picture(TTrayPicture::Running));
  // The program lives in the tray: closing a dialog or a box must not end it.
  QApplication::setQuitOnLastWindowClosed(false);

  XcbScreenGrabber screen;
  QtTrayIcon tray;
  QtDesktop desktop;
  QtPrinter printer;
  SdlAudioOutput audio;
  XcbKeyGrabber keys;
  TCaptMain mainWindow({messages, screen, tray, desktop, printer, audio, keys},
                       SettingsFileName(QCoreApplication::applicationFilePath()));
  CaptMain = &mainWindow;

  // Told to end (kill, Ctrl+C, a closed terminal, the end of the desktop session): the same
  // closing steps as "終了", so the settings are kept.
  const TTerminationSignals termination([&] { mainWindow.CloseProgram(); });
  QObject::connect(&application, &QGuiApplication::commitDataRequest, &mainWindow,
                   [&](QSessionManager&) { mainWindow.CloseProgram(); });

  RunGuarded(messages, [&] { mainWindow.FormCreate(); });
  const int status = QApplication::exec();
  mainWindow.CloseProgram();
  return status;
}
