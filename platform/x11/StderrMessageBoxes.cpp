#include "StderrMessageBoxes.h"

#include <cstdio>

namespace temirio {

MessageResult TStderrMessageBoxes::Show(QWidget* owner, const QString& text, const QString& caption,
                                        MessageButtons buttons, MessageIcon icon) {
  // One line per box, whatever line breaks its text has.
  QString line = text;
  line.replace(QStringLiteral("\r\n"), QStringLiteral(" ")).replace(u'\n', u' ');
  std::fprintf(stderr, "%s: %s\n", caption.toLocal8Bit().constData(), line.toLocal8Bit().constData());
  std::fflush(stderr);
  return boxes_.Show(owner, text, caption, buttons, icon);
}

}  // namespace temirio
