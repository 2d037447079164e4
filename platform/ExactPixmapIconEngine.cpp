#include "ExactPixmapIconEngine.h"

#include <QPainter>

namespace temirio {

// QIcon::paint has already centred a rectangle of actualSize() in the painted one, so at the
// picture's own size this is a plain copy.
void ExactPixmapIconEngine::paint(QPainter* painter, const QRect& rect, QIcon::Mode mode,
                                  QIcon::State state) {
  if (rect.size() == picture_.size()) {
    painter->drawPixmap(rect.topLeft(), picture_);
  } else {
    painter->drawPixmap(rect, pixmap(rect.size(), mode, state));
  }
}

// Never larger than the picture, as with Qt's engine: a tray bigger than the icon centres it.
QSize ExactPixmapIconEngine::actualSize(const QSize& size, QIcon::Mode, QIcon::State) {
  QSize actual = picture_.size();
  if (actual.width() > size.width() || actual.height() > size.height()) {
    actual.scale(size, Qt::KeepAspectRatio);
  }
  return actual;
}

QPixmap ExactPixmapIconEngine::pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) {
  const QSize actual = actualSize(size, mode, state);
  if (actual == picture_.size() || actual.isEmpty()) return picture_;
  return picture_.scaled(actual, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

QPixmap ExactPixmapIconEngine::scaledPixmap(const QSize& size, QIcon::Mode mode,
                                            QIcon::State state, qreal) {
  return pixmap(size, mode, state);
}

QList<QSize> ExactPixmapIconEngine::availableSizes(QIcon::Mode, QIcon::State) {
  return {picture_.size()};
}

}  // namespace temirio
