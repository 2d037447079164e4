#pragma once

#include "VirtualKeys.h"

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace temirio {

// One key of a keyboard mapping: its key code, its XKB name ("AC01"; empty where the server
// names no keys) and the keysyms of the first two levels of each of its groups, in group order.
struct TKeyboardKey {
  std::uint32_t keyCode = 0;
  std::string name;
  std::vector<std::array<TKeySym, 2>> groups;
};

// Which key each virtual-key code stands for on one keyboard mapping. A key reads as the code
// of the first group that gives it one, so a key keeps its code whichever group is active. A
// letter or digit is the key that gives it in the first group that has it, or, where no group
// has it (a Greek layout alone), the key at its place on a US keyboard, also where that key reads
// as another code: the hotkey then fires whichever layout is chosen.
class TKeyboardMap {
 public:
  TKeyboardMap() = default;
  explicit TKeyboardMap(const std::vector<TKeyboardKey>& keys);

  // The code the key reads as; 0 for a key that no code stands for.
  std::uint16_t VirtualKeyOf(std::uint32_t keyCode) const;
  // Every key whose grab the code takes, in key-code order.
  std::vector<std::uint32_t> KeyCodesOf(std::uint16_t virtualKey) const;

 private:
  std::map<std::uint32_t, std::vector<std::uint16_t>> codes_;  // read-as code first
};

}  // namespace temirio
