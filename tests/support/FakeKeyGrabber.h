#pragma once

#include "KeyGrabber.h"

#include <algorithm>
#include <vector>

namespace temirio {

// The desktop's key grabs in memory: records what is grabbed and activated, refuses what another
// program is said to hold, and presses a grabbed combination on request.
class FakeKeyGrabber : public IKeyGrabber {
 public:
  struct Held {
    TKeyCombination combination;
    std::function<void()> onPress;
  };

  TGrabResult Grab(const TKeyCombination& combination, std::function<void()> onPress) override {
    if (std::find(heldElsewhere.begin(), heldElsewhere.end(), combination) != heldElsewhere.end()) {
      return TGrabResult::HeldByOtherProgram;
    }
    grabs.push_back({combination, std::move(onPress)});
    return TGrabResult::Grabbed;
  }

  bool Ungrab(const TKeyCombination& combination) override {
    const auto found = Find(combination);
    if (found == grabs.end()) return false;
    grabs.erase(found);
    return true;
  }

  void ActivateWindow(QWidget& window) override { activated.push_back(&window); }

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
  std::vector<QWidget*> activated;

 private:
  std::vector<Held>::iterator Find(const TKeyCombination& combination) {
    return std::find_if(grabs.begin(), grabs.end(),
                        [&](const Held& held) { return held.combination == combination; });
  }
};

}  // namespace temirio
