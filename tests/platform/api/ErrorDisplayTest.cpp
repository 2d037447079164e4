/*
 * Checks how errors reach the user: first the rule for the closing period on its own, then
 * RunGuarded, which runs a callable and turns what it throws into a box that FakeMessageBoxes
 * records.
 */
#include "ErrorDisplay.h"
#include "Exception.h"
#include "FakeMessageBoxes.h"

#include <gtest/gtest.h>

namespace temirio {
namespace {

// The last character decides: 'c' (0x63) lies above '.' (0x2E) and gains a period, '!' (0x21) lies
// below and does not.
TEST(ErrorBoxText, AppendsAPeriodAfterTextsThatEndAboveIt) {
  const struct {
    QString text;
    QString shown;
  } cases[] = {
      {QStringLiteral("ファイル x を作成できません"), QStringLiteral("ファイル x を作成できません.")},
      {QStringLiteral("abc"), QStringLiteral("abc.")},
      {QStringLiteral("done."), QStringLiteral("done.")},
      {QStringLiteral("code 12"), QStringLiteral("code 12.")},  // '2' sorts after '.'
      {QStringLiteral("what!"), QStringLiteral("what!")},       // '!' sorts before '.'
      {QString(), QString()},
  };
  for (const auto& c : cases) EXPECT_EQ(ErrorBoxText(c.text), c.shown) << c.text.toStdString();
}

TEST(RunGuarded, ShowsTheErrorInTheApplicationsErrorBox) {
  FakeMessageBoxes boxes;
  RunGuarded(boxes, [] { throw Exception(QStringLiteral("ストリームへの書き込みエラー")); });
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].text, QStringLiteral("ストリームへの書き込みエラー."));
  EXPECT_EQ(boxes.boxes[0].caption, QStringLiteral("Temirio"));
  EXPECT_EQ(boxes.boxes[0].icon, MessageIcon::Error);
  EXPECT_EQ(boxes.boxes[0].buttons, MessageButtons::Ok);
  EXPECT_EQ(boxes.boxes[0].owner, nullptr);
}

TEST(RunGuarded, StopsEveryKindOfErrorAndShowsNothingOnSuccess) {
  FakeMessageBoxes boxes;
  RunGuarded(boxes, [] {});
  EXPECT_TRUE(boxes.boxes.empty());
  // Neither exception is the application's own type. Only the first text is compared, since the
  // wording of bad_alloc is up to the standard library.
  RunGuarded(boxes, [] { throw std::runtime_error("plain"); });
  RunGuarded(boxes, [] { throw std::bad_alloc(); });
  ASSERT_EQ(boxes.boxes.size(), 2u);
  EXPECT_EQ(boxes.boxes[0].text, QStringLiteral("plain."));
}

}  // namespace
}  // namespace temirio
