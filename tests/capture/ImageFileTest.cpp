#include "ImageFile.h"

#include "SmallDisk.h"
#include "TestFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace temirio {
namespace {

// Every case runs on unnamed files and again as on a file system without them, where a hidden
// temporary file stands in.
class ImageFileTest : public testing::TestWithParam<bool> {
 protected:
  ImageFileTest() { imageFileTestHooks.withoutUnnamedFiles = GetParam(); }
  ~ImageFileTest() override { imageFileTestHooks.withoutUnnamedFiles = false; }

  QString Path(const QString& name) const { return dir_.filePath(name); }
  // Every entry, hidden ones included.
  QStringList Entries() const {
    return QDir(dir_.path()).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
  }
  static QString CreationError(const QString& name, const QString& reason = {}) {
    const QString message = QStringLiteral("ファイル %1 を作成できません").arg(name);
    return reason.isEmpty() ? message : message + QStringLiteral(". (%1)").arg(reason);
  }
  static QString WriteError(int code) {
    return QStringLiteral("ストリームへの書き込みエラー. (%1)").arg(QString::fromLocal8Bit(std::strerror(code)));
  }
  QTemporaryDir dir_;
};

INSTANTIATE_TEST_SUITE_P(Ways, ImageFileTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& way) {
                           return way.param ? "NamedTemporary" : "Unnamed";
                         });

const QString kTaken = QStringLiteral("同じ名前のものが既にあります");

// Whatever holds the name already, the file is not made and the entry is left as it was: a
// dangling link in particular does not make its target appear elsewhere.
TEST_P(ImageFileTest, ANameTakenByAnyEntryIsRefusedAndLeftAlone) {
  struct Case {
    const char* what;
    std::function<void(const QString& name)> make;
  };
  WriteFile(Path("other.bmp"), "other");
  ASSERT_TRUE(QDir(dir_.path()).mkdir(QStringLiteral("outside")));
  const QString target = Path("outside/target.bmp");
  const std::vector<Case> cases{
      {"a file", [](const QString& name) { WriteFile(name, "kept"); }},
      {"a folder", [](const QString& name) { ASSERT_TRUE(QDir().mkdir(name)); }},
      {"a link to a file",
       [&](const QString& name) { ASSERT_TRUE(QFile::link(Path("other.bmp"), name)); }},
      {"a dangling link", [&](const QString& name) { ASSERT_TRUE(QFile::link(target, name)); }},
      {"a link to a folder",
       [&](const QString& name) { ASSERT_TRUE(QFile::link(Path("outside"), name)); }},
  };
  int number = 0;
  for (const Case& c : cases) {
    const QString name = Path(QStringLiteral("shot%1.bmp").arg(++number));
    c.make(name);
    const QFileInfo before(name);
    try {
      TImageFile file(name);
      ADD_FAILURE() << "made over " << c.what;
    } catch (const TFileNameTaken& error) {
      EXPECT_EQ(error.Message(), CreationError(name, kTaken)) << c.what;
    }
    const QFileInfo after(name);
    EXPECT_EQ(after.isSymLink(), before.isSymLink()) << c.what;
    EXPECT_EQ(after.isDir(), before.isDir()) << c.what;
    EXPECT_FALSE(QFileInfo::exists(target)) << c.what;
    EXPECT_EQ(ReadFile(Path("other.bmp")), "other") << c.what;
  }
  EXPECT_EQ(ReadFile(Path("shot1.bmp")), "kept");
  EXPECT_EQ(Entries().size(), 7) << Entries().join(' ').toStdString();
}

// A name taken while the file was written (by another program, say) is kept, and the file goes.
TEST_P(ImageFileTest, ANameTakenBeforeTheCommitIsKept) {
  const QString name = Path("shot1.bmp");
  try {
    TImageFile file(name);
    file.Write("mine", 4);
    WriteFile(name, "theirs");
    file.Commit();
    ADD_FAILURE() << "committed over another file";
  } catch (const TFileNameTaken& error) {
    EXPECT_EQ(error.Message(), CreationError(name, kTaken));
  }
  EXPECT_EQ(ReadFile(name), "theirs");
  EXPECT_EQ(Entries(), QStringList({"shot1.bmp"}));
}

// The user reads why the file cannot be made, in Japanese. A stem of 90 kanji is 270 bytes, over
// the 255 that a name may have.
TEST_P(ImageFileTest, ACreationErrorSaysWhy) {
  WriteFile(Path("plain"), "a file");
  const QString longName = Path(QString(90, QChar(u'漢')) + QStringLiteral("1.bmp"));
  struct Case {
    QString name, reason;
  } const cases[] = {
      {Path("missing/shot1.bmp"), QStringLiteral("フォルダが見つかりません")},
      {Path("plain/shot1.bmp"), QStringLiteral("フォルダが見つかりません")},
      {longName, QStringLiteral("名前が長すぎます")},
  };
  for (const Case& c : cases) {
    try {
      TImageFile file(c.name);
      ADD_FAILURE() << "made " << c.name.toStdString();
    } catch (const TFileNameTaken&) {
      ADD_FAILURE() << "not a taken name: " << c.name.toStdString();
    } catch (const Exception& error) {
      EXPECT_EQ(error.Message(), CreationError(c.name, c.reason));
    }
  }
  EXPECT_EQ(Entries(), QStringList({"plain"}));
}

// Root writes into any folder, so a folder without write permission is tried as a user only.
TEST_P(ImageFileTest, AFolderWithoutPermissionOrOnAReadOnlyDiskSaysWhy) {
  const QString folder = Path("folder");
  ASSERT_TRUE(QDir().mkdir(folder));
  QString reason;
  if (::geteuid() == 0) {
    if (::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", MS_RDONLY, "size=64k") != 0) {
      GTEST_SKIP() << "mounting a read-only tmpfs was refused: not tested";
    }
    reason = QStringLiteral("ディスクは読み取り専用です");
  } else {
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0555), 0);
    reason = QStringLiteral("アクセスが拒否されました");
  }
  const QString name = folder + QStringLiteral("/shot1.bmp");
  try {
    TImageFile file(name);
    ADD_FAILURE() << "made " << name.toStdString();
  } catch (const Exception& error) {
    EXPECT_EQ(error.Message(), CreationError(name, reason));
  }
  if (::geteuid() == 0) ::umount2(QFile::encodeName(folder).constData(), MNT_DETACH);
}

// "sh", NUL, "ot1.bmp" must not become a file named "sh"; the error shows where the NUL is.
TEST_P(ImageFileTest, ANameWithANulIsRefusedWhole) {
  const QString name = Path(QStringLiteral("sh")) + QChar(u'\0') + QStringLiteral("ot1.bmp");
  try {
    TImageFile file(name);
    FAIL() << "made a file of a name with a NUL";
  } catch (const Exception& error) {
    EXPECT_EQ(error.Message(), CreationError(Path(QStringLiteral("sh\u2400ot1.bmp"))));
  }
  EXPECT_TRUE(Entries().isEmpty()) << Entries().join(' ').toStdString();
}

// Nothing is seen under the name until the whole file is there, and nothing else stays.
TEST_P(ImageFileTest, TheNameAppearsAtTheCommitWithTheWholeFile) {
  {
    TImageFile file(Path("shot1.bmp"));
    file.Write("abc", 3);
    EXPECT_FALSE(QFileInfo::exists(Path("shot1.bmp")));
    file.Commit();
    EXPECT_EQ(ReadFile(Path("shot1.bmp")), "abc");
  }
  {
    TImageFile file(Path("empty1.bmp"));
    file.Commit();
  }
  EXPECT_EQ(ReadFile(Path("shot1.bmp")), "abc");
  EXPECT_TRUE(QFileInfo::exists(Path("empty1.bmp")));
  EXPECT_EQ(QFileInfo(Path("empty1.bmp")).size(), 0);
  EXPECT_EQ(Entries(), QStringList({"empty1.bmp", "shot1.bmp"}));
}

// A save that ends without its commit, by an error or by a return that came too early, leaves
// nothing that could pass for a capture: a file cut short (a full disk) or empty.
TEST_P(ImageFileTest, ASaveWithoutCommitLeavesNothing) {
  const QByteArray bytes(5000, 'x');
  QString message;
  try {
    const TFileSizeLimit fullDisk(1000);
    TImageFile file(Path("short.bmp"));
    file.Write(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    file.Commit();
  } catch (const Exception& error) {
    message = error.Message();
  }
  EXPECT_EQ(message, WriteError(EFBIG));

  const std::span<const std::uint8_t> piece(reinterpret_cast<const std::uint8_t*>(bytes.data()), 3000);
  const std::vector<std::span<const std::uint8_t>> pieces{piece, piece};
  message.clear();
  try {
    const TFileSizeLimit fullDisk(4000);
    TImageFile file(Path("gathered.bmp"));
    file.Write(pieces);
    file.Commit();
  } catch (const Exception& error) {
    message = error.Message();
  }
  EXPECT_EQ(message, WriteError(EFBIG));

  try {
    TImageFile file(Path("empty.jpg"));
    throw Exception(QStringLiteral("JPEG エラー #42"));
  } catch (const Exception&) {
  }
  {
    TImageFile file(Path("returned.bmp"));
    file.Write("abc", 3);
  }
  EXPECT_TRUE(Entries().isEmpty()) << Entries().join(' ').toStdString();
}

// The file gets the mode of any new file the program makes: 0666 less the umask, not the 0600
// of a temporary file.
TEST_P(ImageFileTest, TheFileHasTheModeOfANewFile) {
  for (const mode_t mask : {mode_t{022}, mode_t{077}, mode_t{0}}) {
    const mode_t saved = ::umask(mask);
    const QString name = Path(QStringLiteral("shot%1.bmp").arg(mask));
    {
      TImageFile file(name);
      file.Write("abc", 3);
      file.Commit();
    }
    ::umask(saved);
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(name).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0666 & ~mask) << std::oct << mask;
  }
}

// On a full disk the write says so, in Japanese.
TEST_P(ImageFileTest, AFullDiskSaysWhy) {
  const QString disk = Path("disk");
  const SmallDisk smallDisk(disk);
  SKIP_WITHOUT_A_SMALL_DISK(smallDisk);
  ASSERT_GT(SmallDisk::FillUp(disk + QStringLiteral("/filler")), 0);
  QString message;
  try {
    TImageFile file(disk + QStringLiteral("/shot1.bmp"));
    file.Write("abc", 3);
    file.Commit();
  } catch (const Exception& error) {
    message = error.Message();
  }
  EXPECT_EQ(message, QStringLiteral("ストリームへの書き込みエラー. (ディスクに十分な空き領域がありません)"));
  EXPECT_EQ(QDir(disk).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList({"filler"}));
}

}  // namespace
}  // namespace temirio
