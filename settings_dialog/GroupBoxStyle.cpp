/*
 * Moves a group box's frame line up to the middle of its caption and paints the frame itself,
 * leaving the caption text and other controls to the base style. drawComplexControl takes its
 * geometry from subControlRect, so painting and layout queries see the same frame.
 */
#include "GroupBoxStyle.h"

#include <QApplication>
#include <QPainter>
#include <QPointer>
#include <QStyleOptionGroupBox>

namespace temirio {

TGroupBoxStyle* TGroupBoxStyle::Instance() {
  // The pointer clears itself when the application deletes the style, so a later call makes a new
  // one instead of returning a dangling pointer.
  static QPointer<TGroupBoxStyle> style;
  if (!style) {
    style = new TGroupBoxStyle;
    style->setParent(qApp);
  }
  return style;
}

QRect TGroupBoxStyle::subControlRect(ComplexControl control, const QStyleOptionComplex* option,
                                     SubControl subControl, const QWidget* widget) const {
  QRect rect = QProxyStyle::subControlRect(control, option, subControl, widget);
  if (control == CC_GroupBox && subControl == SC_GroupBoxFrame) {
    const QRect label = QProxyStyle::subControlRect(control, option, SC_GroupBoxLabel, widget);
    // A caption 15 pixels high starting at 0 puts the top line at 7; the bottom edge stays.
    if (!label.isEmpty()) rect.setTop(label.center().y());
  }
  return rect;
}

// An etched frame, drawn here because the base style places its own frame below the caption.
void TGroupBoxStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                                        QPainter* painter, const QWidget* widget) const {
  const auto* groupBox = qstyleoption_cast<const QStyleOptionGroupBox*>(option);
  if (control != CC_GroupBox || !groupBox) {
    QProxyStyle::drawComplexControl(control, option, painter, widget);
    return;
  }
  const QRect frame = subControlRect(control, option, SC_GroupBoxFrame, widget);
  QRect label = subControlRect(control, option, SC_GroupBoxLabel, widget);
  if (groupBox->text.isEmpty()) label = QRect();
  painter->save();
  // Leaves the gap for the caption, with two pixels to spare on either side.
  painter->setClipRegion(QRegion(option->rect).subtracted(label.adjusted(-2, 0, 2, 0)));
  painter->setPen(option->palette.color(QPalette::Mid));
  painter->drawRect(frame.adjusted(0, 0, -2, -2));
  painter->setPen(option->palette.color(QPalette::Light));
  painter->drawRect(frame.adjusted(1, 1, -1, -1));
  // The clip excludes the caption's area, so it must be lifted before the caption is drawn.
  painter->restore();
  if (label.isEmpty()) return;
  QStyleOptionGroupBox caption(*groupBox);
  caption.subControls = SC_GroupBoxLabel;
  QProxyStyle::drawComplexControl(control, &caption, painter, widget);
}

}  // namespace temirio
