#pragma once

#include <QIconEngine>
#include <QPixmap>

namespace temirio {

// An icon of one picture that is drawn and handed out without QPixmapCache. Qt's own engine puts
// every pixmap it paints or returns into that cache, whose first insertion arms a 30-second
// timer that wakes an otherwise idle program for good; the tray icon and the window icon are
// painted at start, so with Qt's engine the program is never quiet. The picture is drawn at its
// own size, centred as Qt does, and scaled only where it does not fit.
class ExactPixmapIconEngine : public QIconEngine {
 public:
  explicit ExactPixmapIconEngine(QPixmap picture) : picture_(std::move(picture)) {}

  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override;
  QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override;
  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override;
  QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state,
                       qreal scale) override;
  QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override;
  QIconEngine* clone() const override { return new ExactPixmapIconEngine(picture_); }
  QString key() const override { return QStringLiteral("ExactPixmapIconEngine"); }
  bool isNull() override { return picture_.isNull(); }

 private:
  QPixmap picture_;
};

}  // namespace temirio
