// The program body: one hidden resident main window.
#include "ErrorDisplay.h"
#include "QtMessageBoxes.h"
#include "SdlAudioOutput.h"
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
  SdlAudioOutput audio;
  TCaptMain mainWindow({messages, screen, audio},
                       SettingsFileName(QCoreApplication::applicationFilePath()));
  CaptMain = &mainWindow;
  RunGuarded(messages, [&] { mainWindow.FormCreate(); });
  const int status = QApplication::exec();
  RunGuarded(messages, [&] { mainWindow.FormCloseQuery(); });
  return status;
}
