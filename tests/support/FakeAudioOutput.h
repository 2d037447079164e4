#pragma once

#include "AudioOutput.h"
#include "Exception.h"

#include <QString>
#include <algorithm>
#include <optional>
#include <vector>

namespace temirio {

// An audio back end that sounds nothing: every file loads as a 100-byte wave of `format` unless
// `loadError` is set, every device opens unless `openError` is set, and the back end records
// each load, open, play and close for the test to look at.
class FakeAudioOutput : public IAudioOutput {
 public:
  struct Device : IAudioDevice {
    Device(FakeAudioOutput& owner, const TWaveFormat& wanted) : output(owner), format(wanted) {}
    ~Device() override { ++output.closes; }
    const TWaveFormat& Format() const override { return format; }
    void Play(std::shared_ptr<const TSamples> samples, std::size_t from,
              std::function<void()> ended) override {
      output.plays.push_back(from);
      output.endings.push_back(std::move(ended));
      playing = std::move(samples);
    }
    // Reports a sound stopped halfway.
    std::size_t Stop() override {
      const std::size_t reached = playing ? playing->size() / 2 : 0;
      playing.reset();
      return reached;
    }
    FakeAudioOutput& output;
    TWaveFormat format;
    std::shared_ptr<const TSamples> playing;
  };

  TWave LoadWave(const QString& fileName) override {
    loads.push_back(fileName);
    heldAtLoad.push_back(static_cast<int>(std::count_if(
        loaded.begin(), loaded.end(), [](const auto& wave) { return !wave.expired(); })));
    if (loadError) throw Exception(*loadError);
    auto samples = std::make_shared<const TSamples>(new std::uint8_t[100](), 100,
                                                    [](std::uint8_t* bytes) { delete[] bytes; });
    loaded.push_back(samples);
    return {format, std::move(samples)};
  }
  std::unique_ptr<IAudioDevice> OpenDevice(const TWaveFormat& wanted) override {
    ++opens;
    if (openError) throw Exception(*openError);
    return std::make_unique<Device>(*this, wanted);
  }

  TWaveFormat format{8000, 0x8010, 1};
  std::optional<QString> loadError;
  std::optional<QString> openError;
  std::vector<QString> loads;
  // How many sounds loaded before were still held by someone as each load began.
  std::vector<int> heldAtLoad;
  std::vector<std::weak_ptr<const TSamples>> loaded;
  std::vector<std::size_t> plays;  // the start position of every play
  // The end of every play, for a test to call as the audio thread would.
  std::vector<std::function<void()>> endings;
  int opens = 0;
  int closes = 0;
};

}  // namespace temirio
