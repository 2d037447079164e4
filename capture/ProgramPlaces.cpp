/*
 * Picks the settings file and working folder by probing the disk around the executable, and
 * changes nothing until EnterWorkingFolder is called with the chosen folder.
 */
#include "ProgramPlaces.h"

#include "CaptureSettings.h"
#include "Exception.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace temirio {

TProgramPlaces ProgramPlaces(const QString& executablePath, const QString& configHome,
                             const QString& picturesFolder) {
  const QString besideExecutable = SettingsFileName(executablePath);
  const QString executableFolder = QFileInfo(executablePath).path();
  if (QFileInfo::exists(besideExecutable) || QFileInfo(executableFolder).isWritable()) {
    return {besideExecutable, executableFolder};
  }
  // filePath only joins the names: it neither checks for the temirio folder nor creates it.
  return {QDir(configHome).filePath(QStringLiteral("temirio/") + QFileInfo(besideExecutable).fileName()),
          picturesFolder};
}

TProgramPlaces RunningProgramPlaces() {
  // applicationFilePath needs the QCoreApplication object to exist already.
  return ProgramPlaces(QCoreApplication::applicationFilePath(),
                       QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation),
                       QStandardPaths::writableLocation(QStandardPaths::PicturesLocation));
}

void EnterWorkingFolder(const QString& folder) {
  // mkpath also succeeds when the folder is already there; setCurrent then moves the whole
  // process, every thread included.
  if (!QDir().mkpath(folder) || !QDir::setCurrent(folder)) {
    throw Exception(QStringLiteral("フォルダ %1 を作業フォルダにできません").arg(folder));
  }
}

}  // namespace temirio
