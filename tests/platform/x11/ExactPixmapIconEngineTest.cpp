#include "ExactPixmapIconEngine.h"

#include <QIcon>
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

namespace temirio {
namespace {

// A 16 x 16 picture with a transparent border and no two neighbouring pixels alike, so that any
// shift, scaling or blend shows.
QPixmap Picture() {
  QImage image(16, 16, QImage::Format_ARGB32);
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) {
      const bool border = x == 0 || y == 0 || x == 15 || y == 15;
      image.setPixel(x, y, border ? 0u : qRgba(x * 16, y * 16, (x * y) & 255, 255));
    }
  }
  return QPixmap::fromImage(image);
}

QImage Painted(const QIcon& icon, QSize size) {
  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  icon.paint(&painter, QRect(QPoint(0, 0), size));
  return image;
}

struct SizeCase {
  const char* name;
  QSize size;
};

void PrintTo(const SizeCase& c, std::ostream* os) { *os << c.name; }

class ExactPixmapIcon : public testing::TestWithParam<SizeCase> {};

// The tray must look as it did with Qt's own engine: at the picture's size, centred in a larger
// tray, and scaled down into a smaller one.
TEST_P(ExactPixmapIcon, PaintsAndHandsOutWhatQtsEngineDoes) {
  const QSize size = GetParam().size;
  const QIcon ours(new ExactPixmapIconEngine(Picture()));
  const QIcon qts(Picture());
  EXPECT_EQ(Painted(ours, size), Painted(qts, size));
  EXPECT_EQ(ours.actualSize(size), qts.actualSize(size));
  EXPECT_EQ(ours.pixmap(size).toImage(), qts.pixmap(size).toImage());
}

INSTANTIATE_TEST_SUITE_P(Sizes, ExactPixmapIcon,
                         testing::Values(SizeCase{"Exact", {16, 16}}, SizeCase{"Larger", {22, 22}},
                                         SizeCase{"Wide", {40, 24}}, SizeCase{"Smaller", {12, 12}},
                                         SizeCase{"Narrow", {10, 16}}),
                         [](const testing::TestParamInfo<SizeCase>& param) {
                           return std::string(param.param.name);
                         });

// A screen of 2 pixels per unit (QT_SCALE_FACTOR=2) paints the 16-unit icon at 32 pixels: each
// pixel of the picture becomes a square of 2 x 2, not a blur, and none is lost at the border.
// Where the icon is handed out for such a screen, it is the same 32 pixels, marked as 16 units.
TEST(ExactPixmapIcon, IsSharpOnAScreenOfTwoPixelsPerUnit) {
  const QIcon icon(new ExactPixmapIconEngine(Picture()));
  const QImage picture = Picture().toImage();
  for (const QSize units : {QSize(16, 16), QSize(22, 22)}) {
    SCOPED_TRACE(units.width());
    QImage screen(units * 2, QImage::Format_ARGB32_Premultiplied);
    screen.setDevicePixelRatio(2);
    screen.fill(Qt::transparent);
    QPainter painter(&screen);
    icon.paint(&painter, QRect(QPoint(0, 0), units));
    painter.end();
    const QImage painted = screen.convertToFormat(QImage::Format_ARGB32);
    const int offset = (units.width() - 16);  // centred: (units - 16) / 2 units, twice the pixels
    int wrong = 0;
    for (int y = 0; y < 32; ++y) {
      for (int x = 0; x < 32; ++x) {
        if (painted.pixel(offset + x, offset + y) != picture.pixel(x / 2, y / 2) && ++wrong <= 3) {
          ADD_FAILURE() << "pixel " << x << "," << y;
        }
      }
    }
    EXPECT_EQ(wrong, 0);
  }

  const QPixmap handedOut =
      icon.pixmap(QSize(16, 16), 2.0);  // what a tray of a scaled screen asks for
  EXPECT_EQ(handedOut.deviceIndependentSize(), QSizeF(16, 16));
  EXPECT_EQ(handedOut.size(), QSize(32, 32));
  EXPECT_EQ(handedOut.toImage().convertToFormat(QImage::Format_ARGB32),
            picture.scaled(32, 32).convertToFormat(QImage::Format_ARGB32));
}

TEST(ExactPixmapIcon, OfANullPictureIsNull) {
  EXPECT_TRUE(QIcon(new ExactPixmapIconEngine(QPixmap())).isNull());
  EXPECT_FALSE(QIcon(new ExactPixmapIconEngine(Picture())).isNull());
}

}  // namespace
}  // namespace temirio
