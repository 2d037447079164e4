#pragma once

#include "DesktopTools.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QString>
#include <gtest/gtest.h>
#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

namespace temirio {

// SDL's disk driver writes every sound a device plays to `file`, silence included. SDL reads the
// variables at each device open.
inline void UseDiskAudio(const QString& file) {
  qputenv("SDL_AUDIODRIVER", "disk");
  qputenv("SDL_DISKAUDIOFILE", QFile::encodeName(file));
}

// A mono 16-bit wave whose samples count 1, 2, 3 ... `frames`: what reaches the disk file shows
// where each sound started and where it was cut off.
inline void WriteCountingWave(const QString& path, int frames, int frequency = 48000) {
  QByteArray data;
  auto put32 = [&](std::uint32_t v) { for (int i = 0; i < 4; ++i) data.append(char(v >> (8 * i))); };
  auto put16 = [&](std::uint16_t v) { data.append(char(v)); data.append(char(v >> 8)); };
  const auto bytes = static_cast<std::uint32_t>(2 * frames);
  data.append("RIFF");
  put32(36 + bytes);
  data.append("WAVEfmt ");
  put32(16);
  put16(1);  // PCM
  put16(1);  // mono
  put32(static_cast<std::uint32_t>(frequency));
  put32(static_cast<std::uint32_t>(2 * frequency));
  put16(2);
  put16(16);
  data.append("data");
  put32(bytes);
  for (int i = 1; i <= frames; ++i) put16(static_cast<std::uint16_t>(i));
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size()) qFatal("cannot write wave");
}

// A stretch of a counting wave as found in the disk file: samples first to last, each one more
// than the one before.
struct TSoundRun {
  int first = 0;
  int last = 0;
  friend bool operator==(const TSoundRun&, const TSoundRun&) = default;
};

inline std::vector<TSoundRun> SoundRuns(const QString& diskFile) {
  QFile file(diskFile);
  std::vector<TSoundRun> runs;
  if (!file.open(QIODevice::ReadOnly)) return runs;
  const QByteArray data = file.readAll();
  for (qsizetype at = 0; at + 1 < data.size(); at += 2) {
    std::int16_t sample;
    std::memcpy(&sample, data.constData() + at, 2);
    if (sample == 0) continue;
    if (!runs.empty() && runs.back().last + 1 == sample && at >= 2) {
      std::int16_t before;
      std::memcpy(&before, data.constData() + at - 2, 2);
      if (before == runs.back().last) {
        runs.back().last = sample;
        continue;
      }
    }
    runs.push_back({sample, sample});
  }
  return runs;
}

inline bool HasSound(const QString& diskFile) { return !SoundRuns(diskFile).empty(); }

// A sound of `frames` samples that was started, cut off by a restart, and then played in full.
inline void ExpectRestartedOnce(const QString& diskFile, int frames) {
  const std::vector<TSoundRun> runs = SoundRuns(diskFile);
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0].first, 1);
  EXPECT_LT(runs[0].last, frames);
  EXPECT_EQ(runs[1], (TSoundRun{1, frames}));
}

}  // namespace temirio
