#pragma once

class QCoreApplication;
class QTranslator;

namespace temirio {

// Puts Qt's own texts (the file and printer dialogs, a text field's context menu, the buttons of
// a box) into Japanese, as the rest of the interface is, whatever the user's locale. The
// translator belongs to the application; null when Qt's Japanese translation (qtbase_ja.qm) is
// not installed, and those texts stay English.
QTranslator* InstallQtJapanese(QCoreApplication& application);

}  // namespace temirio
