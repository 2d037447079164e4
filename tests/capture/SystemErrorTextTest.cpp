/*
 * Checks how an errno value becomes the reason a user reads, and how that reason is put in
 * brackets behind a message.
 */
#include "SystemErrorText.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

namespace temirio {
namespace {

TEST(SystemErrorText, TheCommonReasonsAreJapaneseAndTheRestTheSystemsOwn) {
  // Several codes may share one text, as ENOENT and ENOTDIR do. EIO and 12345 have no Japanese
  // text, so they must come out as strerror words them, decoded from the locale's encoding.
  struct Case {
    int code;
    QString text;
  } const cases[] = {
      {ENOENT, QStringLiteral("フォルダが見つかりません")},
      {ENOTDIR, QStringLiteral("フォルダが見つかりません")},
      {EACCES, QStringLiteral("アクセスが拒否されました")},
      {EPERM, QStringLiteral("アクセスが拒否されました")},
      {ENAMETOOLONG, QStringLiteral("名前が長すぎます")},
      {ENOSPC, QStringLiteral("ディスクに十分な空き領域がありません")},
      {EDQUOT, QStringLiteral("ディスクに十分な空き領域がありません")},
      {EROFS, QStringLiteral("ディスクは読み取り専用です")},
      {EEXIST, QStringLiteral("同じ名前のものが既にあります")},
      {EIO, QString::fromLocal8Bit(std::strerror(EIO))},
      {12345, QString::fromLocal8Bit(std::strerror(12345))},
  };
  // The code is printed on a mismatch because the text alone would not tell which row failed.
  for (const Case& c : cases) EXPECT_EQ(SystemErrorText(c.code), c.text) << c.code;
}

// The message keeps its own full stop before the reason; the error box adds none after ")".
TEST(SystemErrorText, TheReasonFollowsTheMessage) {
  EXPECT_EQ(WithSystemError(QStringLiteral("ファイル /a/b1.bmp を作成できません"), ENAMETOOLONG),
            QStringLiteral("ファイル /a/b1.bmp を作成できません. (名前が長すぎます)"));
}

}  // namespace
}  // namespace temirio
