// Build tool: writes the program's icon for the hicolor theme as a PNG of one size from the tray's
// running picture. Each picture pixel becomes a square block, so that the larger sizes keep the
// crisp look of the tray icon instead of a blur.

#include <QImage>
#include <QString>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s PICTURE SIZE OUTPUT.png\n", argv[0]);
    return 2;
  }
  const QImage picture(QString::fromLocal8Bit(argv[1]));
  bool ok = false;
  const int size = QString::fromLocal8Bit(argv[2]).toInt(&ok);
  if (picture.isNull() || !ok || size <= 0) {
    std::fprintf(stderr, "%s: cannot read %s or size %s\n", argv[0], argv[1], argv[2]);
    return 1;
  }
  const QImage icon = picture.convertToFormat(QImage::Format_ARGB32)
                          .scaled(size, size, Qt::IgnoreAspectRatio, Qt::FastTransformation);
  if (!icon.save(QString::fromLocal8Bit(argv[3]), "PNG")) {
    std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[3]);
    return 1;
  }
  return 0;
}
