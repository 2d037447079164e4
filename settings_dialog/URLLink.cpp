#include "URLLink.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QUrl>

namespace temirio {

TURLLink::TURLLink(QWidget* parent)
    : QLabel(parent),
      hintFormFont_(QApplication::font()),
      hintFormColor_(QApplication::palette().color(QPalette::ToolTipBase)),
      hintForm_(std::make_unique<QLabel>()) {
  SetFontColor(Qt::blue);
  savedFontColor_ = FontColor();
  setCursor(Qt::PointingHandCursor);
  // Moves without a button held must reach the label, or the hint would never show.
  setMouseTracking(true);

  // The hint must not take the focus from the window the user is working in, and must appear
  // exactly beside the pointer: a tool-tip window is kept out of the window manager's focus and
  // placement (override-redirect on X11), which a plain tool window is not.
  // Its parent makes it a window of the dialog's (a Wayland popup needs one, and places it
  // beside the pointer relative to that window).
  hintForm_->setParent(this, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                                 Qt::WindowDoesNotAcceptFocus);
  hintForm_->setAttribute(Qt::WA_ShowWithoutActivating);
  hintForm_->setTextFormat(Qt::PlainText);
  hintForm_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  hintForm_->setContentsMargins(2, 2, 0, 0);
  hintForm_->setAutoFillBackground(true);
}

TURLLink::~TURLLink() = default;

namespace {

// Sets a property and repaints, only when the value changes.
template <class T>
void Assign(QWidget& widget, T& field, const T& value) {
  if (field == value) return;
  field = value;
  widget.update();
}

}  // namespace

void TURLLink::SetURLType(TURLtype value) { Assign(*this, urlType_, value); }
void TURLLink::SetLink(const QString& value) { Assign(*this, link_, value); }
void TURLLink::SetHintFormFont(const QFont& value) { Assign(*this, hintFormFont_, value); }
void TURLLink::SetEnableShowHint(bool value) { Assign(*this, enableShowHint_, value); }
void TURLLink::SetHintFormColor(const QColor& value) { Assign(*this, hintFormColor_, value); }
void TURLLink::SetHintOffsetX(int value) { Assign(*this, hintOffsetX_, value); }
void TURLLink::SetHintOffsetY(int value) { Assign(*this, hintOffsetY_, value); }
void TURLLink::SetLinkColor(const QColor& value) { Assign(*this, linkColor_, value); }

QColor TURLLink::FontColor() const { return palette().color(QPalette::WindowText); }

void TURLLink::SetFontColor(const QColor& value) {
  QPalette colours = palette();
  colours.setColor(QPalette::WindowText, value);
  setPalette(colours);
}

void TURLLink::enterEvent(QEnterEvent* event) {
  QLabel::enterEvent(event);
  savedFontColor_ = FontColor();
  SetFontColor(linkColor_);
  update();
}

void TURLLink::leaveEvent(QEvent* event) {
  QLabel::leaveEvent(event);
  SetFontColor(savedFontColor_);
  update();
  HideHint();
}

void TURLLink::mouseMoveEvent(QMouseEvent* event) {
  QLabel::mouseMoveEvent(event);
  // Shown once per visit: the hint stays where it first appeared while the pointer moves on.
  if (enableShowHint_ && !hintShowing_) ShowHint(event->globalPosition().toPoint());
}

void TURLLink::mousePressEvent(QMouseEvent* event) {
  update();
  QLabel::mousePressEvent(event);
  if (event->button() != Qt::LeftButton) return;
  const QString target = urlType_ == tpMAIL ? QStringLiteral("mailto:") + link_ : link_;
  // A link that nothing can open (no browser, no mail program) is silently left alone.
  QDesktopServices::openUrl(QUrl(target));
  HideHint();
}

void TURLLink::hideEvent(QHideEvent* event) {
  // A label hidden under the pointer (its page switched away, its dialog closed) gets no leave
  // event; its hint must not stay behind on the screen.
  HideHint();
  QLabel::hideEvent(event);
}

void TURLLink::ShowHint(const QPoint& pointer) {
  QPalette colours = QApplication::palette();
  colours.setColor(QPalette::Window, hintFormColor_);
  hintForm_->setPalette(colours);
  hintForm_->setFont(hintFormFont_);
  hintForm_->setText(link_);
  const QFontMetrics metrics(hintFormFont_);
  hintForm_->resize(metrics.horizontalAdvance(link_) + 6, metrics.height() + 3);
  hintForm_->move(pointer + QPoint(hintOffsetX_, hintOffsetY_));
  hintForm_->show();
  hintShowing_ = true;
}

void TURLLink::HideHint() {
  if (!hintShowing_) return;
  hintForm_->hide();
  hintShowing_ = false;
}

}  // namespace temirio
