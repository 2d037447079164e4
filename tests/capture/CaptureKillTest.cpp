// A capture killed (SIGKILL) while its file is made leaves the file whole or not at all, at each
// step and at random points of writing a large BMP and JPEG, on unnamed files and on hidden
// temporary ones; the numbering of the next capture goes on after the captures that are there.
#include "ImageDecoders.h"
#include "TestFiles.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <optional>
#include <set>
#include <thread>

namespace temirio {
namespace {

using Micros = std::chrono::microseconds;

struct TRun {
  bool killed = false;
  QStringList steps;
  // When each line of the child arrived, counted from its "ready".
  std::map<QString, Micros> arrived;
  int saved = 0;  // the number the capture was saved under, when it was
};

// A kill at a random point: `delay` after the child printed the line `after`.
struct TKill {
  QByteArray after;
  Micros delay;
};

struct KillCase {
  const char* type;  // bmp or jpg
  const char* way;   // unnamed or named
};

void PrintTo(const KillCase& c, std::ostream* os) { *os << c.type << " " << c.way; }

class CaptureKillTest : public testing::TestWithParam<KillCase> {
 protected:
  // Runs the child, kills it after the step given (0: none), or as `kill` says.
  TRun Run(int killAtStep, std::optional<TKill> kill = {}) {
    QProcess child;
    child.setProcessChannelMode(QProcess::SeparateChannels);
    child.start(QStringLiteral(CAPTURE_KILL_CHILD),
                {dir_.path(), GetParam().type, GetParam().way, QString::number(killAtStep)});
    EXPECT_TRUE(child.waitForStarted(30000));
    TRun run;
    QByteArray out;
    QElapsedTimer clock, sinceReady;
    clock.start();
    bool sent = false;
    while (child.state() == QProcess::Running && clock.elapsed() < 60000) {
      child.waitForReadyRead(kill && !sent ? 1 : 100);
      out += child.readAllStandardOutput();
      qsizetype end;
      while ((end = out.indexOf('\n')) >= 0) {
        const QByteArray line = out.left(end);
        out.remove(0, end + 1);
        if (line == "ready") sinceReady.start();
        const Micros at(sinceReady.isValid() ? sinceReady.nsecsElapsed() / 1000 : 0);
        run.arrived.emplace(QString::fromLatin1(line), at);
        if (line.startsWith("step ")) run.steps.append(QString::fromLatin1(line.mid(5)));
        if (line.startsWith("saved ")) run.saved = line.mid(6).toInt();
        if (kill && !sent && line == kill->after) {
          std::this_thread::sleep_for(kill->delay);
          child.kill();  // SIGKILL
          sent = true;
        }
      }
    }
    if (child.state() != QProcess::NotRunning) {
      EXPECT_TRUE(child.waitForFinished(60000));
    }
    run.killed = child.exitStatus() == QProcess::CrashExit;
    if (!run.killed) {
      EXPECT_EQ(child.exitCode(), 0) << child.readAllStandardError().toStdString();
    }
    return run;
  }

  // The numbers of the capture files in the folder.
  std::set<int> Numbers() const {
    static const QRegularExpression numbered(QStringLiteral("^shot([0-9]+)\\.(bmp|jpg)$"));
    std::set<int> numbers;
    for (const QString& name : QDir(dir_.path()).entryList(QDir::AllEntries | QDir::Hidden |
                                                            QDir::System | QDir::NoDotAndDotDot)) {
      const auto match = numbered.match(name);
      if (match.hasMatch()) numbers.insert(match.captured(1).toInt());
    }
    return numbers;
  }
  QString FileOf(int number) const {
    return dir_.filePath(QStringLiteral("shot%1.%2").arg(number).arg(GetParam().type));
  }

  // Every capture file that appeared since the last look is the whole capture, byte for byte.
  void ExpectNewFilesWhole(const QString& when) {
    for (const int number : Numbers()) {
      if (!checked_.insert(number).second) continue;
      const bool whole = ReadFile(FileOf(number)) == reference_;
      partial_ += !whole;
      EXPECT_TRUE(whole) << "shot" << number << " is not the whole capture, " << when.toStdString();
    }
  }

  QTemporaryDir dir_;
  QByteArray reference_;
  std::set<int> checked_;
  int partial_ = 0;
};

// How many kills at random points each case runs; TEMIRIO_KILL_TRIALS asks for more.
int RandomTrials() {
  const int asked = qEnvironmentVariableIntValue("TEMIRIO_KILL_TRIALS");
  return asked > 0 ? asked : 10;
}

TEST_P(CaptureKillTest, AKilledCaptureLeavesNoPartOfAFile) {
  // The whole run: its file is the reference, which a real decoder reads as the full screen.
  const TRun whole = Run(0);
  ASSERT_FALSE(whole.killed);
  ASSERT_EQ(whole.saved, 1);
  reference_ = ReadFile(FileOf(1));
  ASSERT_EQ(DecodeWithQt(FileOf(1)).rgb.size(), 1920u * 1080u * 3u);
  checked_.insert(1);
  EXPECT_GE(whole.steps.size(), 4) << whole.steps.join(' ').toStdString();

  // A kill after each step.
  int lost = 0, kept = 0;
  for (int step = 1; step <= whole.steps.size(); ++step) {
    const std::set<int> before = Numbers();
    const TRun run = Run(step);
    ASSERT_TRUE(run.killed) << "step " << step;
    ExpectNewFilesWhole(QStringLiteral("killed after %1").arg(whole.steps[step - 1]));
    (Numbers().size() > before.size() ? kept : lost) += 1;
  }
  // Until the name is made nothing is there; from then on the whole file is.
  const int named = static_cast<int>(std::find_if(whole.steps.begin(), whole.steps.end(),
                                                  [](const QString& s) {
                                                    return s == "linked" || s == "renamed";
                                                  }) -
                                     whole.steps.begin());
  EXPECT_EQ(lost, named) << whole.steps.join(' ').toStdString();
  EXPECT_EQ(kept, whole.steps.size() - named);

  // Kills at random points: half of them anywhere in the capture, half while the file is
  // written (between its creation and its name).
  const auto at = [&](const char* line) {
    const auto found = whole.arrived.find(QString::fromLatin1(line));
    return found == whole.arrived.end() ? Micros(0) : found->second;
  };
  const Micros capture = at("saved 1");
  const Micros writing =
      std::max(Micros(0), std::max(at("step linked"), at("step renamed")) - at("step opened"));
  int randomKilled = 0, randomKept = 0;
  for (int trial = 0; trial < RandomTrials(); ++trial) {
    const bool inTheWrite = trial % 2 == 1;
    const Micros span = inTheWrite ? writing : capture;
    const TKill kill{inTheWrite ? QByteArray("step opened") : QByteArray("ready"),
                     Micros(QRandomGenerator::global()->bounded(static_cast<qint64>(span.count()) + 1))};
    const std::set<int> before = Numbers();
    const TRun run = Run(0, kill);
    randomKilled += run.killed;
    ExpectNewFilesWhole(QStringLiteral("killed %1 µs after %2")
                            .arg(kill.delay.count())
                            .arg(QString::fromLatin1(kill.after)));
    randomKept += run.killed && Numbers().size() > before.size();
  }

  // Hidden temporary files of the killed saves stay where there are no unnamed files; none of
  // them counts as a capture.
  const QStringList temporaries =
      QDir(dir_.path()).entryList({QStringLiteral(".temirio-*.tmp")}, QDir::Files | QDir::Hidden);
  if (QByteArray(GetParam().way) == "named") {
    EXPECT_FALSE(temporaries.isEmpty());
  } else {
    EXPECT_TRUE(temporaries.isEmpty()) << temporaries.join(' ').toStdString();
  }
  const int highest = *Numbers().rbegin();
  const TRun next = Run(0);
  ASSERT_FALSE(next.killed);
  EXPECT_EQ(next.saved, highest + 1);
  ExpectNewFilesWhole(QStringLiteral("after the kills"));
  std::printf("%s %s: %d steps (%s), each killed: %d left no file, %d a whole one; "
              "%d random trials (%lld us capture, %lld us write): %d killed, %d of them after "
              "the name was made; "
              "%zu captures, %d of them partial\n",
              GetParam().type, GetParam().way, static_cast<int>(whole.steps.size()),
              whole.steps.join(' ').toLatin1().constData(), lost, kept, RandomTrials(),
              static_cast<long long>(capture.count()), static_cast<long long>(writing.count()),
              randomKilled, randomKept, Numbers().size(), partial_);
}

INSTANTIATE_TEST_SUITE_P(Saves, CaptureKillTest,
                         testing::Values(KillCase{"bmp", "unnamed"}, KillCase{"jpg", "unnamed"},
                                         KillCase{"bmp", "named"}, KillCase{"jpg", "named"}),
                         [](const testing::TestParamInfo<KillCase>& save) {
                           return std::string(save.param.type) + "_" + save.param.way;
                         });

}  // namespace
}  // namespace temirio
