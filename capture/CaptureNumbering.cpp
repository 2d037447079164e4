#include "CaptureNumbering.h"

namespace temirio {

QString CaptureFileBase(const QString& savePath, const QString& saveFileName) {
  if (savePath.isEmpty()) return saveFileName;
  return savePath + '/' + saveFileName;
}

int NextCaptureNumber(int current, const QString& base,
                      const std::function<bool(const QString&)>& fileExists) {
  int number = current + 1;
  while (fileExists(base + QString::number(number) + QStringLiteral(".bmp")) ||
         fileExists(base + QString::number(number) + QStringLiteral(".jpg"))) {
    ++number;
  }
  return number;
}

}  // namespace temirio
