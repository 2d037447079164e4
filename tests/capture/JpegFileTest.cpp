#include "Bitmap.h"
#include "ColorConversion.h"
#include "Exception.h"
#include "FakeServices.h"
#include "ImageDecoders.h"
#include "JpegBands.h"
#include "JpegEncoder.h"
#include "JpegFile.h"
#include "main.h"
#include "TestFiles.h"
#include "TestWorkers.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <array>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <numeric>
#include <fcntl.h>
#include <jerror.h>
#include <sys/file.h>
#include <unistd.h>

namespace temirio {
namespace {

using Bytes = std::vector<std::uint8_t>;

struct Segment {
  std::uint8_t marker;
  Bytes payload;  // without the marker and the length field
};

// The markers up to EOI with their payloads; the entropy-coded data after SOS is skipped.
std::vector<Segment> ParseSegments(const Bytes& file) {
  std::vector<Segment> segments;
  std::size_t at = 0;
  while (at + 1 < file.size()) {
    if (file[at] != 0xFF) return {};
    const std::uint8_t marker = file[at + 1];
    at += 2;
    if (marker == 0xD8 || marker == 0xD9) {
      segments.push_back({marker, {}});
      if (marker == 0xD9) break;
      continue;
    }
    if (at + 2 > file.size()) return {};
    const std::size_t length = file[at] << 8 | file[at + 1];
    if (length < 2 || at + length > file.size()) return {};
    segments.push_back({marker, Bytes(file.begin() + at + 2, file.begin() + at + length)});
    at += length;
    if (marker == 0xDA) {
      // Entropy-coded data ends at the first marker that is neither a stuffed 0 nor a restart.
      while (at + 1 < file.size() &&
             !(file[at] == 0xFF && file[at + 1] != 0 && (file[at + 1] & 0xF8) != 0xD0)) {
        ++at;
      }
    }
  }
  return segments;
}

const Segment* Find(const std::vector<Segment>& segments, std::uint8_t marker, int nth = 0) {
  for (const Segment& s : segments) {
    if (s.marker == marker && nth-- == 0) return &s;
  }
  return nullptr;
}

double Psnr(const Bytes& a, const Bytes& b) {
  if (a.size() != b.size() || a.empty()) return 0;
  double sum = 0;
  for (std::size_t i = 0; i < a.size(); ++i) sum += std::pow(double(a[i]) - double(b[i]), 2);
  const double mse = sum / double(a.size());
  return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

// A screen-like picture: colour gradients that differ between left and right and top and bottom
// (so swapped channels or flipped rows show), a bright panel with hard edges, and fine text-like
// stripes.
TBitmap MakeScene(int width, int height) {
  TBitmap bitmap(width, height, TPixelFormat::pfDevice);
  for (int y = 0; y < height; ++y) {
    std::uint8_t* row = bitmap.ScanLine(y);
    for (int x = 0; x < width; ++x) {
      std::uint8_t* p = row + 4 * x;
      p[0] = std::uint8_t(255 * (width - 1 - x) / std::max(1, width - 1));  // blue
      p[1] = std::uint8_t(255 * y / std::max(1, height - 1));               // green
      p[2] = std::uint8_t(64 + 191 * x / std::max(1, width - 1));           // red
      p[3] = 0;
      const bool panel = x >= width / 4 && x < width / 2 && y >= height / 3 && y < height / 2;
      if (panel) p[0] = p[1] = p[2] = (y % 4 == 0 && x % 3 != 0) ? 40 : 240;
    }
  }
  return bitmap;
}

Bytes SourceRgb(const TBitmap& device) {
  Bytes rgb;
  for (int y = 0; y < device.Height(); ++y) {
    const std::uint8_t* row = device.ScanLine(y);
    for (int x = 0; x < device.Width(); ++x) {
      rgb.insert(rgb.end(), {row[4 * x + 2], row[4 * x + 1], row[4 * x]});
    }
  }
  return rgb;
}

// The quantisation table in natural order: the example table scaled as quality 90 does.
std::array<int, 64> QuantisationAt90(const std::array<int, 64>& example) {
  std::array<int, 64> table{};
  for (int i = 0; i < 64; ++i) table[i] = std::clamp((example[i] * 20 + 50) / 100, 1, 255);
  return table;
}

// Natural (row-major) index of each zigzag position: diagonals in turn, alternating direction.
std::array<int, 64> ZigzagOrder() {
  std::array<int, 64> order{};
  int n = 0;
  for (int sum = 0; sum < 15; ++sum) {
    for (int i = 0; i <= sum; ++i) {
      const int row = sum % 2 == 1 ? i : sum - i;
      const int column = sum - row;
      if (row < 8 && column < 8) order[n++] = row * 8 + column;
    }
  }
  return order;
}

// Appends hi:lo for lo = first .. 0xA, the run of AC symbols with sizes `first` to 10.
void AppendRun(Bytes& values, int hi, int first) {
  for (int lo = first; lo <= 0xA; ++lo) values.push_back(std::uint8_t(hi << 4 | lo));
}

struct HuffmanTable {
  std::uint8_t classAndId;
  Bytes counts;  // codes of length 1 to 16
  Bytes values;
};

// The typical Huffman tables of the JPEG standard (ITU-T T.81, K.3).
std::vector<HuffmanTable> StandardHuffmanTables() {
  Bytes dcValues;
  for (int i = 0; i < 12; ++i) dcValues.push_back(std::uint8_t(i));
  Bytes acLuminance = {0x01, 0x02, 0x03, 0x00, 0x04, 0x11, 0x05, 0x12, 0x21, 0x31, 0x41, 0x06, 0x13,
                       0x51, 0x61, 0x07, 0x22, 0x71, 0x14, 0x32, 0x81, 0x91, 0xa1, 0x08, 0x23,
                       0x42, 0xb1, 0xc1, 0x15, 0x52, 0xd1, 0xf0, 0x24, 0x33, 0x62, 0x72, 0x82};
  for (const auto& [hi, first] : {std::pair{0, 9}, {1, 6}, {2, 5}, {3, 4}, {4, 3}, {5, 3}, {6, 3},
                                 {7, 3}, {8, 3}, {9, 2}, {10, 2}, {11, 2}, {12, 2}, {13, 2},
                                 {14, 1}, {15, 1}}) {
    AppendRun(acLuminance, hi, first);
  }
  Bytes acChrominance = {0x00, 0x01, 0x02, 0x03, 0x11, 0x04, 0x05, 0x21, 0x31, 0x06, 0x12, 0x41,
                         0x51, 0x07, 0x61, 0x71, 0x13, 0x22, 0x32, 0x81, 0x08, 0x14, 0x42, 0x91,
                         0xa1, 0xb1, 0xc1, 0x09, 0x23, 0x33, 0x52, 0xf0, 0x15, 0x62, 0x72, 0xd1,
                         0x0a, 0x16, 0x24, 0x34, 0xe1, 0x25, 0xf1};
  for (const auto& [hi, first] : {std::pair{1, 7}, {2, 6}, {3, 5}, {4, 3}, {5, 3}, {6, 3}, {7, 3},
                                 {8, 2}, {9, 2}, {10, 2}, {11, 2}, {12, 2}, {13, 2}, {14, 2},
                                 {15, 2}}) {
    AppendRun(acChrominance, hi, first);
  }
  return {
      {0x00, {0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0}, dcValues},
      {0x10, {0, 2, 1, 3, 3, 2, 4, 3, 5, 5, 4, 4, 0, 0, 1, 0x7d}, acLuminance},
      {0x01, {0, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0}, dcValues},
      {0x11, {0, 2, 1, 2, 4, 4, 3, 4, 7, 5, 4, 4, 0, 1, 2, 0x77}, acChrominance},
  };
}

class JpegFileTest : public ::testing::Test {
 protected:
  QString Path(const char* name) const { return dir_.filePath(QString::fromLatin1(name)); }
  QTemporaryDir dir_;
};

TEST_F(JpegFileTest, WritesBaselineJfifAtQuality90WithStandardTables) {
  const QString name = Path("scene.jpg");
  // Not a multiple of the 16-pixel MCU in either direction.
  SaveJpegToFile(MakeScene(37, 29), name, TestRunner());
  const std::vector<Segment> segments = ParseSegments(ReadFileBytes(name));

  // SOI, APP0, DQT, DQT, SOF0, DHT x 4, SOS, EOI: so no DRI, COM, Adobe or other segment.
  std::vector<int> markers;
  for (const Segment& s : segments) markers.push_back(s.marker);
  ASSERT_EQ(markers, (std::vector<int>{0xD8, 0xE0, 0xDB, 0xDB, 0xC0, 0xC4, 0xC4, 0xC4, 0xC4,
                                       0xDA, 0xD9}));

  // JFIF 1.01, density unit 0, 1:1, no thumbnail.
  EXPECT_EQ(Find(segments, 0xE0)->payload, (Bytes{'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 1, 0, 1, 0, 0}));

  const std::array<int, 64> luminance = {
      16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,
      14, 13, 16, 24, 40,  57,  69,  56,  14, 17, 22, 29, 51,  87,  80,  62,
      18, 22, 37, 56, 68,  109, 103, 77,  24, 35, 55, 64, 81,  104, 113, 92,
      49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99};
  std::array<int, 64> chrominance;
  chrominance.fill(99);
  for (const auto& [index, value] : {std::pair{0, 17}, {1, 18}, {2, 24}, {3, 47}, {8, 18}, {9, 21},
                                    {10, 26}, {11, 66}, {16, 24}, {17, 26}, {18, 56}, {24, 47},
                                    {25, 66}}) {
    chrominance[index] = value;
  }
  const std::array<int, 64> zigzag = ZigzagOrder();
  for (int id = 0; id < 2; ++id) {
    SCOPED_TRACE(id == 0 ? "luminance" : "chrominance");
    const Bytes& dqt = Find(segments, 0xDB, id)->payload;
    ASSERT_EQ(dqt.size(), 65u);
    EXPECT_EQ(dqt[0], id);  // 8-bit entries, table id
    std::array<int, 64> natural{};
    for (int i = 0; i < 64; ++i) natural[zigzag[i]] = dqt[1 + i];
    EXPECT_EQ(natural, QuantisationAt90(id == 0 ? luminance : chrominance));
    const std::vector<int> firstRow(natural.begin(), natural.begin() + 8);
    EXPECT_EQ(firstRow, id == 0 ? (std::vector<int>{3, 2, 2, 3, 5, 8, 10, 12})
                                : (std::vector<int>{3, 4, 5, 9, 20, 20, 20, 20}));
  }

  // 8-bit samples, H, W, then Y 2x2 on table 0 and Cb, Cr 1x1 on table 1.
  EXPECT_EQ(Find(segments, 0xC0)->payload,
            (Bytes{8, 0, 29, 0, 37, 3, 1, 0x22, 0, 2, 0x11, 1, 3, 0x11, 1}));

  const std::vector<HuffmanTable> standard = StandardHuffmanTables();
  for (int i = 0; i < 4; ++i) {
    const Bytes& dht = Find(segments, 0xC4, i)->payload;
    const HuffmanTable& expected = standard[i];
    SCOPED_TRACE(expected.classAndId);
    // The table above is whole: 12 DC or 162 AC symbols, as many as its code counts say.
    ASSERT_EQ(expected.values.size(), expected.classAndId < 0x10 ? 12u : 162u);
    ASSERT_EQ(std::accumulate(expected.counts.begin(), expected.counts.end(), 0u),
              expected.values.size());
    Bytes table = {expected.classAndId};
    table.insert(table.end(), expected.counts.begin(), expected.counts.end());
    table.insert(table.end(), expected.values.begin(), expected.values.end());
    EXPECT_EQ(dht, table);
  }

  // One interleaved scan of all three components, full spectral range.
  EXPECT_EQ(Find(segments, 0xDA)->payload, (Bytes{3, 1, 0x00, 2, 0x11, 3, 0x11, 0, 63, 0}));
}

TEST_F(JpegFileTest, DecodesToTheSourceImage) {
  for (const auto& [width, height] : {std::pair{1, 1}, {37, 29}, {320, 200}}) {
    SCOPED_TRACE(testing::Message() << width << "x" << height);
    const QString name = dir_.filePath(QStringLiteral("decoded%1x%2.jpg").arg(width).arg(height));
    const TBitmap scene = MakeScene(width, height);
    SaveJpegToFile(scene, name, TestRunner());
    const TDecodedImage decoded = DecodeJpeg(name);
    EXPECT_EQ(decoded.width, width);
    EXPECT_EQ(decoded.height, height);
    EXPECT_GT(Psnr(decoded.rgb, SourceRgb(scene)), 32.0);
  }
}

TEST_F(JpegFileTest, OneBitImageGivesThreeComponentsOfBlackAndWhite) {
  // A 16-pixel chequerboard: every block is flat, so black and white come back nearly exact.
  TBitmap bitmap(64, 32, TPixelFormat::pf1bit);
  bitmap.SetColorTable({{0, 0, 0, 0}, {255, 255, 255, 0}});
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 8; ++x) bitmap.ScanLine(y)[x] = ((x / 2 + y / 16) % 2) ? 0xFF : 0x00;
  }
  const QString name = Path("mono.jpg");
  SaveJpegToFile(bitmap, name, TestRunner());

  const std::vector<Segment> segments = ParseSegments(ReadFileBytes(name));
  ASSERT_NE(Find(segments, 0xC0), nullptr);
  EXPECT_EQ(Find(segments, 0xC0)->payload[5], 3);

  const TDecodedImage decoded = DecodeJpeg(name);
  ASSERT_EQ(decoded.rgb.size(), 64u * 32u * 3u);
  int white = 0;
  for (std::size_t i = 0; i < decoded.rgb.size(); i += 3) {
    const bool isWhite = decoded.rgb[i] > 128;
    for (int c = 0; c < 3; ++c) {
      EXPECT_NEAR(decoded.rgb[i + c], isWhite ? 255 : 0, 3) << "pixel " << i / 3;
    }
    white += isWhite;
  }
  EXPECT_EQ(white, 64 * 32 / 2);
}

Bytes BufferBytes(const TJpegBuffer& buffer) { return Bytes(buffer.data, buffer.data + buffer.size); }

// The memory destination appends: a second encode goes after the first, whether the buffer
// still has room for it or has to grow.
TEST(JpegBufferTest, ASecondEncodeIsAppended) {
  for (const auto& [first, second] : {std::pair{8, 8}, {8, 320}, {320, 8}, {320, 320}}) {
    SCOPED_TRACE(testing::Message() << first << " then " << second);
    const TBitmap a = MakeScene(first, first * 5 / 8), b = MakeScene(second, second * 5 / 8);
    TJpegBuffer alone, both;
    EncodeBitmapAsJpeg(a, alone, TestRunner());
    const Bytes aBytes = BufferBytes(alone);
    TJpegBuffer bAlone;
    EncodeBitmapAsJpeg(b, bAlone, TestRunner());
    Bytes expected = aBytes;
    expected.insert(expected.end(), bAlone.data, bAlone.data + bAlone.size);

    EncodeBitmapAsJpeg(a, both, TestRunner());
    EncodeBitmapAsJpeg(b, both, TestRunner());
    EXPECT_EQ(BufferBytes(both), expected);
    EXPECT_LE(both.size, both.capacity);
  }
}

TEST_F(JpegFileTest, ImageWithoutPixelsGivesEmptyFile) {
  for (const auto& [width, height] : {std::pair{0, 5}, {5, 0}, {0, 0}}) {
    const QString name = Path("empty.jpg");
    QFile::remove(name);
    SaveJpegToFile(TBitmap(width, height), name, TestRunner());
    EXPECT_TRUE(QFile::exists(name));
    EXPECT_EQ(QFile(name).size(), 0);
  }
}

// The empty file that the error would leave is removed: it would pass for a capture.
TEST_F(JpegFileTest, LibraryErrorGivesItsCodeAndLeavesNoFile) {
  // Wider than the library's largest dimension, so it refuses to start: on one compressor, and
  // on each band of an image of three bands (at 1 bit, to keep it small).
  struct {
    int height;
    TPixelFormat format;
    std::size_t bands;
  } const cases[] = {{1, TPixelFormat::pfDevice, 1}, {300, TPixelFormat::pf1bit, 3}};
  for (const auto& [height, format, bands] : cases) {
    SCOPED_TRACE(testing::Message() << "height " << height);
    ASSERT_EQ(SplitRows(height, JpegBandRows(65501, height)).size(), bands);
    const QString name = Path("wide.jpg");
    try {
      SaveJpegToFile(TBitmap(65501, height, format), name, TestRunner());
      ADD_FAILURE() << "no error";
    } catch (const Exception& error) {
      EXPECT_EQ(error.Message(), QStringLiteral("JPEG エラー #%1").arg(int{JERR_IMAGE_TOO_BIG}));
    }
    EXPECT_FALSE(QFile::exists(name));
  }
}

TEST_F(JpegFileTest, FileThatCannotBeCreatedIsNamedInTheError) {
  const QString locked = Path("locked.jpg");
  QFile other(locked);
  ASSERT_TRUE(other.open(QIODevice::WriteOnly));
  other.write("kept");
  other.flush();
  ASSERT_EQ(::flock(other.handle(), LOCK_EX), 0);

  struct {
    QString name, reason;
  } const cases[] = {{Path("missing/shot1.jpg"), QStringLiteral("フォルダが見つかりません")},
                     {locked, QStringLiteral("同じ名前のものが既にあります")}};
  for (const auto& [name, reason] : cases) {
    try {
      SaveJpegToFile(MakeScene(8, 8), name, TestRunner());
      ADD_FAILURE() << "no error for " << name.toStdString();
    } catch (const Exception& error) {
      EXPECT_EQ(error.Message(), QStringLiteral("ファイル %1 を作成できません. (%2)").arg(name, reason));
    }
  }
  EXPECT_EQ(ReadFileBytes(locked), (Bytes{'k', 'e', 'p', 't'}));
}

TEST_F(JpegFileTest, WriteCutShortIsReportedAndLeavesNoFile) {
  // A file-size limit stands in for a full disk: the write stops part way.
  const QString name = Path("short.jpg");
  QString message;
  try {
    const TFileSizeLimit fullDisk(1000);
    SaveJpegToFile(MakeScene(320, 200), name, TestRunner());
  } catch (const Exception& error) {
    message = error.Message();
  }
  EXPECT_EQ(message, QStringLiteral("ストリームへの書き込みエラー. (%1)")
                         .arg(QString::fromLocal8Bit(std::strerror(EFBIG))));
  EXPECT_FALSE(QFile::exists(name));
}

// What one compressor writes for the whole image with a restart interval of one band.
Bytes SingleCompressorFile(const TBitmap& scene, TJpegInput input) {
  const int bandRows = JpegBandRows(scene.Width(), scene.Height());
  TJpegBuffer buffer;
  int code = 0;
  EXPECT_TRUE(EncodeJpegBand(scene.Width(), {0, scene.Height()},
                             JpegRestartInterval(scene.Width(), bandRows), input, BitmapJpegRow,
                             &scene, buffer, code));
  return Bytes(buffer.data, buffer.data + buffer.size);
}

struct BandedCase {
  int width, height;
  TPixelFormat format;
};

const BandedCase kBandedCases[] = {
    {1920, 1080, TPixelFormat::pfDevice},  // 8 bands of 144 rows, the last one shorter
    {333, 1000, TPixelFormat::pf24bit},    // an odd width and 128-row bands
    {50, 129, TPixelFormat::pfDevice},     // one row more than a band: two bands
};

// A large image is encoded in bands on the workers and joined with restart markers: the file is
// byte for byte what one compressor with that restart interval writes, with one frame, one scan
// and a restart marker between each two bands.
TEST_F(JpegFileTest, LargeImageIsJoinedFromBandsWithRestartMarkers) {
  for (const BandedCase& c : kBandedCases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
    TBitmap scene = MakeScene(c.width, c.height);
    SetPixelFormat(scene, c.format, TestRunner());
    const QString name = dir_.filePath(QStringLiteral("banded%1x%2.jpg").arg(c.width).arg(c.height));
    SaveJpegToFile(scene, name, TestRunner());
    const Bytes file = ReadFileBytes(name);
    const TJpegInput input = c.format == TPixelFormat::pf24bit ? TJpegInput::Bgr : TJpegInput::Bgrx;
    EXPECT_TRUE(file == SingleCompressorFile(scene, input)) << "differs from one compressor's file";

    const int bandRows = JpegBandRows(c.width, c.height);
    const int bands = (c.height + bandRows - 1) / bandRows;
    ASSERT_GE(bands, 2);
    int sof0 = 0, sos = 0, restarts = 0, eoi = 0;
    for (std::size_t i = 0; i + 1 < file.size(); ++i) {
      if (file[i] != 0xFF) continue;
      const std::uint8_t marker = file[i + 1];
      if (marker == 0xC0) ++sof0;
      if (marker == 0xDA) ++sos;
      if (marker == 0xD9) ++eoi;
      if ((marker & 0xF8) == 0xD0) {
        EXPECT_EQ(marker, 0xD0 + restarts % 8) << "restart markers in turn";
        ++restarts;
      }
    }
    EXPECT_EQ(sof0, 1);
    EXPECT_EQ(sos, 1);
    EXPECT_EQ(eoi, 1);
    EXPECT_EQ(restarts, bands - 1);
    const std::vector<Segment> segments = ParseSegments(file);
    ASSERT_NE(Find(segments, 0xDD), nullptr);  // DRI: one band's MCUs
    const int interval = JpegRestartInterval(c.width, bandRows);
    EXPECT_EQ(Find(segments, 0xDD)->payload, (Bytes{std::uint8_t(interval >> 8), std::uint8_t(interval)}));
    const Bytes& sof = Find(segments, 0xC0)->payload;
    EXPECT_EQ(sof[1] << 8 | sof[2], c.height);
  }
}

// libjpeg's own decoder and Qt's JPEG reader read the joined file as the image it was made from.
TEST_F(JpegFileTest, BandedFileDecodesToTheSourceImage) {
  for (const BandedCase& c : kBandedCases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
    TBitmap scene = MakeScene(c.width, c.height);
    SetPixelFormat(scene, c.format, TestRunner());
    const QString name = dir_.filePath(QStringLiteral("joined%1x%2.jpg").arg(c.width).arg(c.height));
    SaveJpegToFile(scene, name, TestRunner());
    const TDecodedImage decoded = DecodeJpeg(name);
    EXPECT_EQ(decoded.width, c.width);
    EXPECT_EQ(decoded.height, c.height);
    EXPECT_GT(Psnr(decoded.rgb, SourceRgb(MakeScene(c.width, c.height))), 32.0);
    EXPECT_TRUE(DecodeWithQt(name).rgb == decoded.rgb) << "Qt's reader reads other pixels";
  }
}

TEST_F(JpegFileTest, JpegCaptureIsSavedUnderTheNextNumber) {
  FakeServices fakes;
  fakes.screen.pixel = 0x00336699;  // BGRX: red 0x33, green 0x66, blue 0x99
  TCaptMain main(fakes.Services(), Path("temirio.ini"));
  main.CaptureSettings.SaveType = TSaveType::JPG;
  main.CaptureSettings.SavePath = dir_.path();
  main.CaptureSettings.SaveFileName = QStringLiteral("shot");
  main.CaptureSettings.Color = 4;
  QFile(Path("shot1.bmp")).open(QIODevice::WriteOnly);

  main.HookHotKey1HotKey(nullptr, 1);

  const TDecodedImage decoded = DecodeJpeg(Path("shot2.jpg"));
  ASSERT_EQ(decoded.width, 64);
  ASSERT_EQ(decoded.height, 48);
  EXPECT_NEAR(decoded.rgb[0], 0x33, 2);
  EXPECT_NEAR(decoded.rgb[1], 0x66, 2);
  EXPECT_NEAR(decoded.rgb[2], 0x99, 2);
}

}  // namespace
}  // namespace temirio
