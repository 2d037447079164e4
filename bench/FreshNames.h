#pragma once

#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace temirio {

// Every capture goes to a new numbered file, so each save in a benchmark writes a new file; the
// one before is removed to keep the folder small. (Rewriting one file would time the file
// system's flush on replacing a truncated file, which captures never meet.)
class TFreshNames {
 public:
  // Names end in ".<extension>".
  explicit TFreshNames(const char* extension) : extension_(QString::fromLatin1(extension)) {}

  QString Next() {
    if (!last_.isEmpty()) QFile::remove(last_);
    last_ = dir_.filePath(QStringLiteral("shot%1.").arg(++count_) + extension_);
    return last_;
  }

  // Next() with the benchmark's clock stopped, so the removal is not timed.
  QString NextUntimed(benchmark::State& state) {
    state.PauseTiming();
    QString name = Next();
    state.ResumeTiming();
    return name;
  }

 private:
  QTemporaryDir dir_;
  QString extension_;
  QString last_;
  int count_ = 0;
};

}  // namespace temirio
