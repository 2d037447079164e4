/*
 * Decides where settings live and which folder to work in. The decision itself takes its inputs as
 * arguments, and RunningProgramPlaces supplies the real ones.
 */
#include "ProgramPlaces.h"

#include "CaptureSettings.h"
#include "Exception.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace temirio {

TProgramPlaces ProgramPlaces(const QString& executablePath, bool executableFolderWritable,
                             const QString& configHome, const QString& picturesFolder) {
  const QString besideExecutable = SettingsFileName(executablePath);
  if (executableFolderWritable) {
    return {besideExecutable, QFileInfo(executablePath).path()};
  }
  // Only the file name is taken from the path beside the executable: /opt/app/t.ini becomes
  // temirio/t.ini under configHome.
  return {QDir(configHome).filePath(QStringLiteral("temirio/") + QFileInfo(besideExecutable).fileName()),
          picturesFolder};
}

TProgramPlaces RunningProgramPlaces() {
  const QString executable = QCoreApplication::applicationFilePath();
  return ProgramPlaces(executable, QFileInfo(QFileInfo(executable).path()).isWritable(),
                       QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation),
                       QStandardPaths::writableLocation(QStandardPaths::PicturesLocation));
}

void EnterWorkingFolder(const QString& folder) {
  // mkpath also succeeds for a folder that already exists. The current directory belongs to the
  // whole process, so relative paths everywhere follow it.
  if (!QDir().mkpath(folder) || !QDir::setCurrent(folder)) {
    throw Exception(QStringLiteral("フォルダ %1 を作業フォルダにできません").arg(folder));
  }
}

}  // namespace temirio
