/*
 * Writes small generated bitmaps to disk and compares the resulting bytes with the BMP layout:
 * headers, colour table, rows from the bottom up and zeroed padding. Most tests build a bitmap in
 * memory, pass it to SaveBitmapToFile under the fixture's temporary folder and read the raw file
 * back, while the last one lets Qt decode the file instead. The failure tests compare the text of
 * the thrown Exception and, where a file could be left or damaged, look at what remains on disk.
 */
#include "Bitmap.h"
#include "BmpFile.h"
#include "ColorConversion.h"
#include "Exception.h"
#include "ImageDecoders.h"
#include "TestFiles.h"
#include "TestWorkers.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace temirio {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Reads a little-endian value without a range check, so callers assert the file's size first. The
// bytes 0x56, 0, 0, 0 give 86. The cast keeps a top byte of 0x80 or more out of the sign bit of an
// int.
std::uint32_t U32(const Bytes& b, std::size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}
std::uint32_t U16(const Bytes& b, std::size_t at) { return b[at] | (b[at + 1] << 8); }

// A W x H grab with a different colour in every pixel.
TBitmap Grab(int width, int height) {
  TBitmap bitmap(width, height, TPixelFormat::pfDevice);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      std::uint8_t* p = bitmap.ScanLine(y) + 4 * x;
      // Bytes run blue, green, red, unused. In the 5 x 2 grab nothing overflows: pixel (4, 1) gets
      // 160, 195, 130. Larger grabs wrap modulo 256.
      p[0] = static_cast<std::uint8_t>(40 * x);
      p[1] = static_cast<std::uint8_t>(255 - 60 * y);
      p[2] = static_cast<std::uint8_t>(20 * x + 50 * y);
      p[3] = 0;
    }
  }
  return bitmap;
}

// Gives the text of the Exception that the action throws. An action that succeeds yields a
// placeholder, so a missing error fails the comparison and shows up in its output.
QString MessageOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const Exception& error) {
    return error.Message();
  }
  return QStringLiteral("(no error)");
}

class BmpFileTest : public testing::Test {
 protected:
  QString Path(const QString& name) const { return dir_.filePath(name); }
  // Each test, and each parameter of a suite, gets a fixture and so a folder of its own; "a.bmp"
  // therefore never meets the file of an earlier depth.
  QTemporaryDir dir_;
};

// The header figures expected at one depth. offBits is 14 + 40 bytes of headers plus 4 per colour,
// or plus 12 for the three masks: 54 + 16 * 4 = 118 at 4 bits, 54 + 12 = 66 at 16 bits.
struct HeaderCase {
  const char* name;
  TPixelFormat format;
  std::uint32_t bits, compression, colours, offBits, stride;
};

void PrintTo(const HeaderCase& c, std::ostream* os) { *os << c.name; }

class BmpHeaders : public BmpFileTest, public testing::WithParamInterface<HeaderCase> {};

// W = 5, H = 2 at every depth; the 24-bit file has stride 16, biSizeImage 32 and bfSize 86.
TEST_P(BmpHeaders, AreLaidOutByteForByte) {
  const HeaderCase& c = GetParam();
  TBitmap bitmap = Grab(5, 2);
  // The converted bitmap is also the reference for the table and rows below, so this test checks
  // how an image is written, not whether the conversion chose the right colours.
  SetPixelFormat(bitmap, c.format, TestRunner());
  SaveBitmapToFile(bitmap, Path("a.bmp"));
  const Bytes file = ReadFileBytes(Path("a.bmp"));

  const std::uint32_t sizeImage = c.stride * 2;
  // Fatal on a mismatch, because the reads below index the bytes unchecked.
  ASSERT_EQ(file.size(), c.offBits + sizeImage);
  EXPECT_EQ(file[0], 'B');
  EXPECT_EQ(file[1], 'M');
  EXPECT_EQ(U32(file, 2), c.offBits + sizeImage);  // bfSize
  EXPECT_EQ(U32(file, 6), 0u);                     // bfReserved1, bfReserved2
  EXPECT_EQ(U32(file, 10), c.offBits);
  EXPECT_EQ(U32(file, 14), 40u);  // biSize
  EXPECT_EQ(U32(file, 18), 5u);   // biWidth
  EXPECT_EQ(U32(file, 22), 2u);   // biHeight, positive
  EXPECT_EQ(U16(file, 26), 1u);   // biPlanes
  EXPECT_EQ(U16(file, 28), c.bits);
  EXPECT_EQ(U32(file, 30), c.compression);
  EXPECT_EQ(U32(file, 34), sizeImage);
  EXPECT_EQ(U32(file, 38), 0u);  // biXPelsPerMeter
  EXPECT_EQ(U32(file, 42), 0u);  // biYPelsPerMeter
  EXPECT_EQ(U32(file, 46), c.colours);
  EXPECT_EQ(U32(file, 50), 0u);  // biClrImportant
  // The red, green and blue masks follow the 40-byte info header directly, where a palette would
  // otherwise start. The 16-bit case has no colours, so the two never compete for offset 54.
  if (c.compression == 3) {
    EXPECT_EQ(U32(file, 54), 0xF800u);
    EXPECT_EQ(U32(file, 58), 0x07E0u);
    EXPECT_EQ(U32(file, 62), 0x001Fu);
  }
  ASSERT_EQ(bitmap.ColorTable().size(), c.colours);
  for (std::uint32_t i = 0; i < c.colours; ++i) {
    const TRGBQuad& entry = bitmap.ColorTable()[i];
    EXPECT_EQ(Bytes(file.begin() + 54 + 4 * i, file.begin() + 58 + 4 * i),
              (Bytes{entry.blue, entry.green, entry.red, 0}))
        << "entry " << i;
  }
  // Bottom row first.
  ASSERT_EQ(bitmap.Stride(), static_cast<int>(c.stride));
  // Whole strides are compared, padding included, so the converted image must hold zeros there
  // just as the file does.
  const Bytes bottom(bitmap.ScanLine(1), bitmap.ScanLine(1) + c.stride);
  const Bytes top(bitmap.ScanLine(0), bitmap.ScanLine(0) + c.stride);
  EXPECT_EQ(Bytes(file.begin() + c.offBits, file.begin() + c.offBits + c.stride), bottom);
  EXPECT_EQ(Bytes(file.begin() + c.offBits + c.stride, file.end()), top);
}

// A stride is the row's bits rounded up to a multiple of 4 bytes: five pixels at 16 bits take 10
// bytes and give 12, at 24 bits 15 bytes give 16.
INSTANTIATE_TEST_SUITE_P(
    EveryDepth, BmpHeaders,
    testing::Values(HeaderCase{"Bits1", TPixelFormat::pf1bit, 1, 0, 2, 62, 4},
                    HeaderCase{"Bits4", TPixelFormat::pf4bit, 4, 0, 16, 118, 4},
                    HeaderCase{"Bits8", TPixelFormat::pf8bit, 8, 0, 256, 1078, 8},
                    HeaderCase{"Bits16", TPixelFormat::pf16bit, 16, 3, 0, 66, 12},
                    HeaderCase{"Bits24", TPixelFormat::pf24bit, 24, 0, 0, 54, 16},
                    HeaderCase{"Bits32", TPixelFormat::pf32bit, 32, 0, 0, 54, 20},
                    // An unconverted grab is written at its own depth, uncompressed.
                    HeaderCase{"Device", TPixelFormat::pfDevice, 32, 0, 0, 54, 20}),
    [](const auto& test) { return test.param.name; });

TEST_F(BmpFileTest, PadsRowsWithZeroBytes) {
  // 24 bits, W = 1: 3 pixel bytes and one padding byte per row, even when the image holds
  // something else there.
  TBitmap narrow(1, 2, TPixelFormat::pf24bit);
  narrow.Bits() = {1, 2, 3, 0xEE, 4, 5, 6, 0xEE};
  SaveBitmapToFile(narrow, Path("narrow.bmp"));
  const Bytes file = ReadFileBytes(Path("narrow.bmp"));
  ASSERT_EQ(file.size(), 54u + 8u);
  EXPECT_EQ(U32(file, 34), 8u);
  // The second row comes first, and both 0xEE bytes have become 0.
  EXPECT_EQ(Bytes(file.begin() + 54, file.end()), (Bytes{4, 5, 6, 0, 1, 2, 3, 0}));

  // 1 bit, W = 33: stride 8; the bits after the last pixel are cleared too.
  TBitmap wide(33, 1, TPixelFormat::pf1bit);
  wide.SetColorTable({{0, 0, 0, 0}, {255, 255, 255, 0}});
  std::fill(wide.Bits().begin(), wide.Bits().end(), 0xFF);
  SaveBitmapToFile(wide, Path("wide.bmp"));
  const Bytes wideFile = ReadFileBytes(Path("wide.bmp"));
  ASSERT_EQ(wideFile.size(), 62u + 8u);
  EXPECT_EQ(U32(wideFile, 34), 8u);
  // 32 pixels fill four bytes and the 33rd is the high bit of the fifth, hence 0x80; the other
  // seven bits and three bytes are padding.
  EXPECT_EQ(Bytes(wideFile.begin() + 62, wideFile.end()), (Bytes{255, 255, 255, 255, 0x80, 0, 0, 0}));
}

TEST_F(BmpFileTest, ImageWithoutPixelsGivesAnEmptyFile) {
  for (const auto& [width, height] : {std::pair{0, 3}, std::pair{3, 0}}) {
    // An existing file is refused, so the first round's file must go before the second saves under
    // the same name.
    QFile::remove(Path("empty.bmp"));
    SaveBitmapToFile(TBitmap(width, height, TPixelFormat::pf24bit), Path("empty.bmp"));
    EXPECT_TRUE(QFile::exists(Path("empty.bmp")));
    EXPECT_EQ(QFileInfo(Path("empty.bmp")).size(), 0) << width << "x" << height;
  }
}

TEST_F(BmpFileTest, FileThatCannotBeCreatedNamesItInFull) {
  const QString name = Path("missing/folder/a.bmp");
  EXPECT_EQ(MessageOf([&] { SaveBitmapToFile(Grab(2, 2), name); }),
            QStringLiteral("ファイル %1 を作成できません. (フォルダが見つかりません)").arg(name));
}

// A capture only ever makes a new file: an existing one, locked by its owner or not, is kept.
TEST_F(BmpFileTest, AnExistingFileIsNeverReplaced) {
  const QString name = Path("taken.bmp");
  WriteFile(name, "someone else's data");
  // The lock belongs to this descriptor's own open file, so it would conflict with a lock taken
  // through another open, even in the same process.
  const int holder = ::open(QFile::encodeName(name).constData(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(holder, 0);
  ASSERT_EQ(::flock(holder, LOCK_EX), 0);

  EXPECT_EQ(MessageOf([&] { SaveBitmapToFile(Grab(2, 2), name); }),
            QStringLiteral("ファイル %1 を作成できません. (同じ名前のものが既にあります)").arg(name));
  ::close(holder);
  EXPECT_EQ(ReadFile(name), "someone else's data");
}

TEST_F(BmpFileTest, FullDiskIsAWriteErrorAndLeavesNoFile) {
  const QString name = Path("full.bmp");
  const TFileSizeLimit fullDisk(100);
  // The file would need 54 + 20 * 80 = 1654 bytes, far past the limit of 100. The write then fails
  // with EFBIG, which stands in for a full disk.
  EXPECT_EQ(MessageOf([&] { SaveBitmapToFile(Grab(20, 20), name); }),
            QStringLiteral("ストリームへの書き込みエラー. (%1)").arg(QString::fromLocal8Bit(std::strerror(EFBIG))));
  EXPECT_FALSE(QFileInfo::exists(name));
}

// Qt's BMP reader, an independent decoder, reads back the pixels we meant at several depths.
TEST_F(BmpFileTest, AnIndependentReaderReadsThePixelsBack) {
  // Colours that every depth from 4 bits up keeps exactly, in a 3 x 2 image.
  const std::vector<std::array<std::uint8_t, 3>> rgb{{255, 0, 0}, {0, 255, 0},   {0, 0, 255},
                                                     {255, 255, 255}, {0, 0, 0}, {255, 255, 0}};
  // 1 bit is left out, as its two table entries cannot hold six colours.
  for (const TPixelFormat format : {TPixelFormat::pf4bit, TPixelFormat::pf8bit,
                                    TPixelFormat::pf16bit, TPixelFormat::pf24bit,
                                    TPixelFormat::pf32bit}) {
    TBitmap bitmap(3, 2, TPixelFormat::pfDevice);
    for (int i = 0; i < 6; ++i) {
      // Index 4 lands in row 1, column 1. The list holds red first and the bitmap blue first, so
      // the channels are swapped here.
      std::uint8_t* p = bitmap.ScanLine(i / 3) + 4 * (i % 3);
      p[0] = rgb[i][2];
      p[1] = rgb[i][1];
      p[2] = rgb[i][0];
    }
    SetPixelFormat(bitmap, format, TestRunner());
    // The bit count keeps the names apart, since a second save to one name would be refused.
    const QString name = Path(QStringLiteral("im%1.bmp").arg(bitmap.BitCount()));
    SaveBitmapToFile(bitmap, name);

    Bytes expected;
    for (const auto& p : rgb) expected.insert(expected.end(), p.begin(), p.end());
    // Qt's reader widens 5-6-5 by shifting alone: at 16 bits only the channels' stored bits
    // can be compared.
    if (format == TPixelFormat::pf16bit) {
      for (std::size_t i = 0; i < expected.size(); ++i) {
        // Green, at i % 3 == 1, keeps six bits and the others five: 255 becomes 252 for green and
        // 248 for red and blue.
        expected[i] = static_cast<std::uint8_t>(expected[i] & (i % 3 == 1 ? 0xFC : 0xF8));
      }
    }
    EXPECT_EQ(DecodeWithQt(name).rgb, expected) << "bits " << bitmap.BitCount();
  }
}

}  // namespace
}  // namespace temirio
