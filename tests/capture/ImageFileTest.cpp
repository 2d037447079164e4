/*
 * Checks what TImageFile does with the file it makes: the constructor creates it under an unused
 * name or throws, leaving the scope normally keeps it, and leaving by an exception removes it. The
 * tests therefore put the object inside a try block or a block of its own, so that its destructor
 * has run before the folder is examined.
 */
#include "ImageFile.h"

#include "TestFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

namespace temirio {
namespace {

class ImageFileTest : public testing::Test {
 protected:
  QString Path(const QString& name) const { return dir_.filePath(name); }
  // QDir::System makes dangling links and special files show up as well. Names that begin with a
  // dot are not listed.
  QStringList Entries() const {
    return QDir(dir_.path()).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot,
                                       QDir::Name);
  }
  static QString CreationError(const QString& name) {
    return QStringLiteral("ファイル %1 を作成できません").arg(name);
  }
  QTemporaryDir dir_;
};

// Whatever holds the name already, the file is not made and the entry is left as it was: a
// dangling link in particular does not make its target appear elsewhere.
TEST_F(ImageFileTest, ANameTakenByAnyEntryIsRefusedAndLeftAlone) {
  struct Case {
    const char* what;
    std::function<void(const QString& name)> make;
  };
  WriteFile(Path("other.bmp"), "other");
  ASSERT_TRUE(QDir(dir_.path()).mkdir(QStringLiteral("outside")));
  // Its folder exists but the file does not, so creating through the dangling link would succeed
  // and be noticed.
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
  // Every case gets a name of its own, shot1.bmp to shot5.bmp, so none meets an entry left by the
  // one before.
  int number = 0;
  for (const Case& c : cases) {
    const QString name = Path(QStringLiteral("shot%1.bmp").arg(++number));
    c.make(name);
    const QFileInfo before(name);
    // Only TFileNameTaken is accepted here; any other exception leaves the test body and fails it.
    try {
      TImageFile file(name);
      ADD_FAILURE() << "made over " << c.what;
    } catch (const TFileNameTaken& error) {
      EXPECT_EQ(error.Message(), CreationError(name)) << c.what;
    }
    const QFileInfo after(name);
    EXPECT_EQ(after.isSymLink(), before.isSymLink()) << c.what;
    EXPECT_EQ(after.isDir(), before.isDir()) << c.what;
    EXPECT_FALSE(QFileInfo::exists(target)) << c.what;
    // Catches a write that went through the link to this file.
    EXPECT_EQ(ReadFile(Path("other.bmp")), "other") << c.what;
  }
  EXPECT_EQ(ReadFile(Path("shot1.bmp")), "kept");
}

// The message is the same as for a taken name, so only the exception's type tells a caller which
// of the two happened.
TEST_F(ImageFileTest, AMissingFolderIsACreationErrorNotATakenName) {
  const QString name = Path("missing/shot1.bmp");
  try {
    TImageFile file(name);
    FAIL() << "made in a missing folder";
  } catch (const TFileNameTaken&) {
    FAIL() << "a missing folder is not a taken name";
  } catch (const Exception& error) {
    EXPECT_EQ(error.Message(), CreationError(name));
  }
}

// "sh", NUL, "ot1.bmp" must not become a file named "sh"; the error shows where the NUL is.
TEST_F(ImageFileTest, ANameWithANulIsRefusedWhole) {
  const QString name = Path(QStringLiteral("sh")) + QChar(u'\0') + QStringLiteral("ot1.bmp");
  try {
    TImageFile file(name);
    FAIL() << "made a file of a name with a NUL";
  } catch (const Exception& error) {
    // The message has the visible symbol U+2400 in place of the NUL.
    EXPECT_EQ(error.Message(), CreationError(Path(QStringLiteral("sh\u2400ot1.bmp"))));
  }
  EXPECT_TRUE(Entries().isEmpty()) << Entries().join(' ').toStdString();
}

TEST_F(ImageFileTest, ASaveThatCompletesKeepsItsFile) {
  {
    TImageFile file(Path("shot1.bmp"));
    file.Write("abc", 3);
  }
  { TImageFile file(Path("empty1.bmp")); }
  // Nothing was ever written to empty1.bmp, yet it stays: a save counts as complete when no
  // exception ended it, whatever its size.
  EXPECT_EQ(ReadFile(Path("shot1.bmp")), "abc");
  EXPECT_TRUE(QFileInfo::exists(Path("empty1.bmp")));
  EXPECT_EQ(QFileInfo(Path("empty1.bmp")).size(), 0);
}

// A file cut short, or left empty by a step that failed after it was made, would pass for a
// capture; it goes with the error.
TEST_F(ImageFileTest, ASaveThatFailsRemovesItsFile) {
  const QByteArray bytes(5000, 'x');
  QString message;
  // The message starts empty, so a write that does not throw fails the comparison below too.
  try {
    const TFileSizeLimit fullDisk(1000);
    TImageFile file(Path("short.bmp"));
    file.Write(bytes.constData(), static_cast<std::size_t>(bytes.size()));
  } catch (const Exception& error) {
    message = error.Message();
  }
  EXPECT_EQ(message, QStringLiteral("ストリームへの書き込みエラー"));

  const std::span<const std::uint8_t> piece(reinterpret_cast<const std::uint8_t*>(bytes.data()), 3000);
  // The same 3000 bytes twice make 6000: the first piece fits under the limit of 4000, the second
  // does not.
  const std::vector<std::span<const std::uint8_t>> pieces{piece, piece};
  try {
    const TFileSizeLimit fullDisk(4000);
    // Should this write not throw, the file would stay and the check of the entries at the end
    // would report it.
    TImageFile file(Path("gathered.bmp"));
    file.Write(pieces);
  } catch (const Exception&) {
  }

  try {
    // Stands for an encoder that fails before its first byte: the file exists but is empty when
    // the exception is thrown.
    TImageFile file(Path("empty.jpg"));
    throw Exception(QStringLiteral("JPEG エラー #42"));
  } catch (const Exception&) {
  }
  EXPECT_TRUE(Entries().isEmpty()) << Entries().join(' ').toStdString();
}

// Another program that put its own file under the name meanwhile keeps it.
TEST_F(ImageFileTest, AFailedSaveRemovesOnlyItsOwnFile) {
  WriteFile(Path("theirs"), "theirs");
  try {
    // While the object is alive its file is deleted and another is renamed into place. The name is
    // the same but the file is not, so removing by name alone would delete the wrong one.
    TImageFile file(Path("shot1.bmp"));
    ASSERT_TRUE(QFile::remove(Path("shot1.bmp")));
    ASSERT_TRUE(QFile::rename(Path("theirs"), Path("shot1.bmp")));
    throw Exception(QStringLiteral("ストリームへの書き込みエラー"));
  } catch (const Exception&) {
  }
  EXPECT_EQ(ReadFile(Path("shot1.bmp")), "theirs");
}

}  // namespace
}  // namespace temirio
