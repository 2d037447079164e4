#pragma once

#include <QProxyStyle>

namespace temirio {

// Group boxes as the settings dialog's positions expect them: the frame's top line runs through
// the middle of the caption, which stands in a gap of the line, so a control placed just below
// the caption stays clear of the line.
class TGroupBoxStyle : public QProxyStyle {
  Q_OBJECT

 public:
  // The one instance, owned by the application.
  static TGroupBoxStyle* Instance();

  QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option,
                       SubControl subControl, const QWidget* widget) const override;
  void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                          QPainter* painter, const QWidget* widget) const override;
};

}  // namespace temirio
