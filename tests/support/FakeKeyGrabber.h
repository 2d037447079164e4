#pragma once

#include "KeyGrabber.h"

#include <algorithm>
#include <map>
#include <vector>

namespace temirio {

// The desktop's key grabs in memory: records what is grabbed, refuses what another program is
// said to hold and what it holds already, presses a grabbed combination on request, and names
// the keys of a keyboard it is given.
class FakeKeyGrabber : public IKeyGrabber {
 public:
  struct Held {
    TKeyCombination combination;
    std::function<void()> onPress;
    QString captureKind;
  };

  TGrabResult Grab(const TKeyCombination& combination, const TKeyAction& action) override {
    if (!notPossibleReason.isEmpty()) return TGrabResult::NotPossibleHere;
    if (std::find(heldElsewhere.begin(), heldElsewhere.end(), combination) != heldElsewhere.end()) {
      return TGrabResult::HeldByOtherProgram;
    }
    if (Find(combination) != grabs.end()) return TGrabResult::HeldByOurHotKey;
    grabs.push_back({combination, action.onPress, action.captureKind});
    return desktopDecides ? TGrabResult::DesktopDecides : TGrabResult::Grabbed;
  }

  QString NotPossibleReason() const override { return notPossibleReason; }

  bool Ungrab(const TKeyCombination& combination) override {
    const auto found = Find(combination);
    if (found == grabs.end()) return false;
    grabs.erase(found);
    return true;
  }

  QString DesktopTrigger(const TKeyCombination& combination) const override {
    const auto found = desktopTriggers.find(combination.keyCode);
    return found == desktopTriggers.end() ? QString() : found->second;
  }

  // The desktop says which key it gave each grab, by the grab's key code.
  void ReportDesktopTriggers(std::map<std::uint16_t, QString> triggers) {
    desktopTriggers = std::move(triggers);
    if (OnDesktopTriggersChanged) OnDesktopTriggersChanged();
  }

  std::uint16_t VirtualKeyOfKeyCode(std::uint32_t nativeKeyCode) const override {
    const auto found = virtualKeys.find(nativeKeyCode);
    return found == virtualKeys.end() ? 0 : found->second;
  }

  // The user presses `combination`; false when nothing holds it.
  bool Press(const TKeyCombination& combination) {
    const auto found = Find(combination);
    if (found == grabs.end()) return false;
    const std::function<void()> onPress = found->onPress;
    onPress();
    return true;
  }

  std::vector<Held> grabs;
  std::vector<TKeyCombination> heldElsewhere;
  // Set: a desktop that takes no grab at all, for this reason.
  QString notPossibleReason;
  // Set: a desktop that binds the keys as it decides (DesktopDecides).
  bool desktopDecides = false;
  std::map<std::uint16_t, QString> desktopTriggers;
  // The keyboard: the key code each native key code's grab stands for.
  std::map<std::uint32_t, std::uint16_t> virtualKeys;

 private:
  std::vector<Held>::iterator Find(const TKeyCombination& combination) {
    return std::find_if(grabs.begin(), grabs.end(),
                        [&](const Held& held) { return held.combination == combination; });
  }
};

}  // namespace temirio
