#pragma once

#include <QColor>
#include <QFont>
#include <QLabel>
#include <QString>
#include <memory>

namespace temirio {

// How a link label opens its Link.
enum TURLtype { tpURL = 0, tpMAIL = 1 };

// A text label that acts as a hyperlink: under the mouse its text takes LinkColor and a small hint
// window beside the pointer shows Link; a press of the left button opens Link through the desktop,
// a web address as it stands, a mail address as a "mailto:" link.
//
// Link is the program's own text, never outside input; it goes to the desktop as a URL, never
// through a shell.
class TURLLink : public QLabel {
  Q_OBJECT

 public:
  explicit TURLLink(QWidget* parent = nullptr);
  ~TURLLink() override;

  TURLtype URLType() const { return urlType_; }
  void SetURLType(TURLtype value);
  const QString& Link() const { return link_; }
  void SetLink(const QString& value);
  const QFont& HintFormFont() const { return hintFormFont_; }
  void SetHintFormFont(const QFont& value);
  bool EnableShowHint() const { return enableShowHint_; }
  void SetEnableShowHint(bool value);
  const QColor& HintFormColor() const { return hintFormColor_; }
  void SetHintFormColor(const QColor& value);
  int HintOffsetX() const { return hintOffsetX_; }
  void SetHintOffsetX(int value);
  int HintOffsetY() const { return hintOffsetY_; }
  void SetHintOffsetY(int value);
  const QColor& LinkColor() const { return linkColor_; }
  void SetLinkColor(const QColor& value);

  // The colour the text is painted in.
  QColor FontColor() const;
  void SetFontColor(const QColor& value);

  // The hint window: a frameless tool window, hidden until the pointer moves over the label.
  const QLabel& HintForm() const { return *hintForm_; }

 protected:
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void ShowHint(const QPoint& pointer);
  void HideHint();

  TURLtype urlType_ = tpURL;
  QString link_ = QStringLiteral("http://");
  QFont hintFormFont_;
  bool enableShowHint_ = true;
  QColor hintFormColor_;
  int hintOffsetX_ = 15;
  int hintOffsetY_ = 15;
  QColor linkColor_ = Qt::red;

  std::unique_ptr<QLabel> hintForm_;
  bool hintShowing_ = false;
  QColor savedFontColor_;
};

}  // namespace temirio
