#include "ExactPixmapIconEngine.h"

#include <QPainter>
#include <QPaintDevice>

namespace temirio {

// QIcon::paint has already centred a rectangle of actualSize() in the painted one, so at the
// picture's own size on a screen of one pixel per unit this is a plain copy. A screen of more
// pixels per unit gets the picture at its own pixels, not one the painter scales up.
void ExactPixmapIconEngine::paint(QPainter* painter, const QRect& rect, QIcon::Mode mode,
                                  QIcon::State state) {
  const qreal scale = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
  if (rect.size() == picture_.size() && scale == 1.0) {
    painter->drawPixmap(rect.topLeft(), picture_);
  } else {
    painter->drawPixmap(rect, scaledPixmap(rect.size(), mode, state, scale));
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
  return scaledPixmap(size, mode, state, 1.0);
}

// The picture at actualSize() in units, `scale` pixels to the unit. A whole multiple of the
// picture repeats each of its pixels, which keeps the drawing sharp on a screen of 2 or 3 pixels
// per unit; other sizes are scaled smoothly.
QPixmap ExactPixmapIconEngine::scaledPixmap(const QSize& size, QIcon::Mode mode,
                                            QIcon::State state, qreal scale) {
  const QSize actual = actualSize(size, mode, state);
  const QSize pixels = (QSizeF(actual) * scale).toSize();
  if (pixels == picture_.size() || pixels.isEmpty() || picture_.isNull()) {
    if (scale == 1.0) return picture_;
    QPixmap same = picture_;
    same.setDevicePixelRatio(scale);
    return same;
  }
  const bool wholeMultiple = pixels.width() % picture_.width() == 0 &&
                             pixels.width() / picture_.width() * picture_.height() == pixels.height();
  QPixmap scaled = picture_.scaled(
      pixels, Qt::IgnoreAspectRatio, wholeMultiple ? Qt::FastTransformation : Qt::SmoothTransformation);
  scaled.setDevicePixelRatio(scale);
  return scaled;
}

QList<QSize> ExactPixmapIconEngine::availableSizes(QIcon::Mode, QIcon::State) {
  return {picture_.size()};
}

}  // namespace temirio
