// The program body: one hidden resident main window.
#include "ErrorDisplay.h"
#include "QtMessageBoxes.h"
#include "XcbKeyGrabber.h"
#include "XcbScreenGrabber.h"
#include "main.h"

#include <QApplication>

using namespace temirio;

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  QApplication::setApplicationName(QString::fromLatin1(kApplicationTitle));
  QApplication::setQuitOnLastWindowClosed(false);

  QtMessageBoxes messages;
  XcbScreenGrabber screen;
  XcbKeyGrabber keys;
  TCaptMain mainWindow({messages, screen, keys},
                       SettingsFileName(QCoreApplication::applicationFilePath()));
  CaptMain = &mainWindow;
  RunGuarded(messages, [&] { mainWindow.FormCreate(); });
  const int status = QApplication::exec();
  RunGuarded(messages, [&] { mainWindow.FormCloseQuery(); });
  return status;
}
