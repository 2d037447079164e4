#include "QtTranslation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include <memory>

namespace temirio {

QTranslator* InstallQtJapanese(QCoreApplication& application) {
  auto translator = std::make_unique<QTranslator>(&application);
  // Not the locale's translation: the program's own texts are Japanese under any locale.
  if (!translator->load(QStringLiteral("qtbase_ja"),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath)) ||
      !QCoreApplication::installTranslator(translator.get())) {
    return nullptr;
  }
  return translator.release();
}

}  // namespace temirio
