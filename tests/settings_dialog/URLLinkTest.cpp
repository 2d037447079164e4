/*
 * Tests the clickable link label by sending it synthetic enter, move, press and leave events and
 * watching its colour, its hint window and what it opens. QDesktopServices is redirected to a
 * recorder for the schemes in use, so a press ends in a list the test can read instead of a real
 * program. An Enter starts a visit, the first move shows the hint, and a press or Leave hides it.
 */
#include "URLLink.h"

#include <QApplication>
#include <QDesktopServices>
#include <QEnterEvent>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>
#include <optional>

namespace temirio {
namespace {

// Stands in for the browser and the mail program: records what the desktop was asked to open.
class UrlRecorder : public QObject {
  Q_OBJECT

 public:
  QList<QUrl> opened;

 public slots:
  // Must stay a slot of this name: QDesktopServices finds it by the string "Open" through the
  // meta-object.
  void Open(const QUrl& url) { opened << url; }
};

const char* const kSchemes[] = {"http", "https", "mailto"};

class URLLinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* scheme : kSchemes)
      QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &recorder_, "Open");
    // Owned by window_ as its parent, so the fixture never deletes it.
    link_ = new TURLLink(&window_);
    link_->setText(QStringLiteral("ＨＰはこちら"));
    link_->setGeometry(10, 10, 100, 20);
    window_.show();
  }

  void TearDown() override {
    // Handlers are process-wide and would otherwise still point at recorder_ after the fixture is
    // gone.
    for (const char* scheme : kSchemes) QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
  }

  void Enter() {
    // Sent straight to the label, so the real pointer's position does not matter.
    QEnterEvent event(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
    QApplication::sendEvent(link_, &event);
  }
  void Leave() {
    QEvent event(QEvent::Leave);
    QApplication::sendEvent(link_, &event);
  }
  void MoveTo(QPoint pointer) { Mouse(QEvent::MouseMove, Qt::NoButton, pointer); }
  void Press(Qt::MouseButton button) { Mouse(QEvent::MouseButtonPress, button, QPoint(50, 50)); }

  void Mouse(QEvent::Type type, Qt::MouseButton button, QPoint pointer) {
    // Only the global position varies; the local one stays at (5, 5). A hint placed from the local
    // position would therefore fail the checks below.
    QMouseEvent event(type, QPointF(5, 5), QPointF(pointer), button, button, Qt::NoModifier);
    QApplication::sendEvent(link_, &event);
  }

  const QLabel& Hint() const { return link_->HintForm(); }

  UrlRecorder recorder_;
  QWidget window_;
  TURLLink* link_ = nullptr;
};

TEST_F(URLLinkTest, StartValues) {
  EXPECT_EQ(link_->URLType(), tpURL);
  EXPECT_EQ(link_->Link(), QStringLiteral("http://"));
  EXPECT_EQ(link_->HintFormFont(), QApplication::font());
  EXPECT_TRUE(link_->EnableShowHint());
  EXPECT_EQ(link_->HintFormColor(), QApplication::palette().color(QPalette::ToolTipBase));
  EXPECT_EQ(link_->HintOffsetX(), 15);
  EXPECT_EQ(link_->HintOffsetY(), 15);
  EXPECT_EQ(link_->LinkColor(), QColor(Qt::red));
  EXPECT_EQ(link_->FontColor(), QColor(Qt::blue));
  EXPECT_EQ(link_->cursor().shape(), Qt::PointingHandCursor);
  EXPECT_FALSE(Hint().isVisible());
}

TEST_F(URLLinkTest, TakesLinkColorUnderTheMouseAndGivesBackTheColourItHadOnEntering) {
  link_->SetFontColor(Qt::darkGreen);
  Enter();
  EXPECT_EQ(link_->FontColor(), QColor(Qt::red));
  // A colour set during the visit is dropped on leaving: green was saved on entering, so green
  // returns, not yellow.
  link_->SetFontColor(Qt::yellow);
  Leave();
  EXPECT_EQ(link_->FontColor(), QColor(Qt::darkGreen));
}

TEST_F(URLLinkTest, HintShowsLinkBesideThePointerWithoutTakingTheFocus) {
  link_->SetURLType(tpMAIL);
  link_->SetLink(QStringLiteral("someone@example.com"));
  link_->SetHintOffsetX(20);
  link_->SetHintOffsetY(-5);
  QFont font(QStringLiteral("IPAGothic"));
  font.setPixelSize(12);
  link_->SetHintFormFont(font);
  link_->SetHintFormColor(Qt::cyan);
  window_.activateWindow();
  // The window has to be active first, or the later check that the hint did not take activation
  // would prove nothing.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window_));

  Enter();
  MoveTo(QPoint(300, 200));
  ASSERT_TRUE(Hint().isVisible());
  EXPECT_EQ(Hint().text(), QStringLiteral("someone@example.com"));  // Link, not the caption, no "mailto:"
  // Pointer plus offsets: 300 + 20 = 320 and 200 - 5 = 195.
  EXPECT_EQ(Hint().pos(), QPoint(320, 195));
  const QFontMetrics metrics(font);
  // The hint is sized from its own font's metrics plus 6 pixels in width and 3 in height.
  EXPECT_EQ(Hint().size(), QSize(metrics.horizontalAdvance(Hint().text()) + 6, metrics.height() + 3));
  EXPECT_EQ(Hint().font(), font);
  EXPECT_EQ(Hint().palette().color(QPalette::Window), QColor(Qt::cyan));
  EXPECT_TRUE(Hint().windowFlags().testFlag(Qt::FramelessWindowHint));
  // Lets a pending activation change arrive before the active window is checked.
  QApplication::processEvents();
  EXPECT_EQ(QApplication::activeWindow(), &window_);

  MoveTo(QPoint(340, 210));  // the hint stays where it first showed
  EXPECT_EQ(Hint().pos(), QPoint(320, 195));

  Leave();
  EXPECT_FALSE(Hint().isVisible());
  Enter();
  MoveTo(QPoint(340, 210));  // a new visit shows it at the pointer again
  // The new visit places it afresh: 340 + 20 = 360 and 210 - 5 = 205.
  EXPECT_EQ(Hint().pos(), QPoint(360, 205));
}

TEST_F(URLLinkTest, NoHintWhenDisabledOrWhenTheLabelIsHidden) {
  link_->SetEnableShowHint(false);
  Enter();
  MoveTo(QPoint(300, 200));
  EXPECT_FALSE(Hint().isVisible());
  // Disabling the hint leaves the colour change working.
  EXPECT_EQ(link_->FontColor(), QColor(Qt::red));

  // A label that disappears under the pointer gets no leave event; its hint goes with it.
  link_->SetEnableShowHint(true);
  // No second Enter is sent; the visit is still going on, so a move is enough to show the hint.
  MoveTo(QPoint(300, 200));
  ASSERT_TRUE(Hint().isVisible());
  link_->hide();
  EXPECT_FALSE(Hint().isVisible());
}

TEST_F(URLLinkTest, OnlyTheLeftButtonOpensTheLinkAsItStands) {
  struct Case {
    TURLtype type;
    QString link;
    Qt::MouseButton button;
    // Empty means that nothing may be opened.
    std::optional<QString> opened;
  };
  const Case cases[] = {
      {tpURL, QStringLiteral("https://example.com/temirio?a=1&b=2"), Qt::LeftButton,
       QStringLiteral("https://example.com/temirio?a=1&b=2")},
      {tpURL, QStringLiteral("http://example.com/"), Qt::RightButton, std::nullopt},
      {tpMAIL, QStringLiteral("someone@example.com"), Qt::MiddleButton, std::nullopt},
      {tpMAIL, QStringLiteral("someone@example.com"), Qt::RightButton, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.link.toStdString() + " button " + std::to_string(c.button));
    // The recorder is shared by all cases, so an earlier opening would be counted again.
    recorder_.opened.clear();
    link_->SetURLType(c.type);
    link_->SetLink(c.link);
    Press(c.button);
    if (c.opened) {
      // Stops here on an empty list, since front() below needs an element.
      ASSERT_EQ(recorder_.opened.size(), 1);
      EXPECT_EQ(recorder_.opened.front().toString(), *c.opened);
    } else {
      EXPECT_TRUE(recorder_.opened.isEmpty());
    }
  }
}

TEST_F(URLLinkTest, MailLinkOpensAsMailtoAndAPressHidesTheHintUntilTheNextMove) {
  link_->SetURLType(tpMAIL);
  link_->SetLink(QStringLiteral("someone@example.com"));
  Enter();
  MoveTo(QPoint(300, 200));
  ASSERT_TRUE(Hint().isVisible());

  Press(Qt::LeftButton);
  ASSERT_EQ(recorder_.opened.size(), 1);
  // Link holds the bare address; the "mailto:" is added only on opening.
  EXPECT_EQ(recorder_.opened.front(), QUrl(QStringLiteral("mailto:someone@example.com")));
  EXPECT_FALSE(Hint().isVisible());

  // The press hid the hint without ending the visit, so the next move brings it back with no new
  // Enter.
  MoveTo(QPoint(310, 205));
  EXPECT_TRUE(Hint().isVisible());
}

}  // namespace
}  // namespace temirio

#include "URLLinkTest.moc"
