#pragma once

#include <QImage>
#include <gtest/gtest.h>

namespace temirio {

// Every pixel of `actual` against `expected`, alpha left out, the first difference named.
inline void ExpectSamePixels(const QImage& actual, const QImage& expected, const char* what) {
  ASSERT_EQ(actual.size(), expected.size()) << what;
  const QImage a = actual.convertToFormat(QImage::Format_RGB32);
  const QImage e = expected.convertToFormat(QImage::Format_RGB32);
  for (int y = 0; y < a.height(); ++y) {
    for (int x = 0; x < a.width(); ++x) {
      ASSERT_EQ(a.pixel(x, y) & 0xFFFFFF, e.pixel(x, y) & 0xFFFFFF) << what << " at " << x << "," << y;
    }
  }
}

}  // namespace temirio
