#include "KeyboardMap.h"

#include <algorithm>
#include <string_view>

namespace temirio {

namespace {

bool IsLetterOrDigit(std::uint16_t virtualKey) {
  return (virtualKey >= '0' && virtualKey <= '9') || (virtualKey >= 'A' && virtualKey <= 'Z');
}

// The XKB name of the key at a letter's or digit's place on a US keyboard.
std::string UsPlaceOf(std::uint16_t virtualKey) {
  struct TRow {
    const char* row;
    std::string_view keys;
  };
  constexpr TRow kRows[] = {{"AE", "1234567890"}, {"AD", "QWERTYUIOP"}, {"AC", "ASDFGHJKL"},
                            {"AB", "ZXCVBNM"}};
  for (const TRow& row : kRows) {
    const std::size_t column = row.keys.find(static_cast<char>(virtualKey));
    if (column == std::string_view::npos) continue;
    const std::size_t number = column + 1;
    return std::string(row.row) + static_cast<char>('0' + number / 10) +
           static_cast<char>('0' + number % 10);
  }
  return {};
}

}  // namespace

TKeyboardMap::TKeyboardMap(const std::vector<TKeyboardKey>& keys) {
  std::size_t groupCount = 0;
  for (const TKeyboardKey& key : keys) groupCount = std::max(groupCount, key.groups.size());
  // The group in which each letter and digit was first given to a key.
  std::map<std::uint16_t, std::size_t> letterGroups;
  for (std::size_t group = 0; group < groupCount; ++group) {
    for (const TKeyboardKey& key : keys) {
      if (group >= key.groups.size() || codes_.count(key.keyCode)) continue;
      std::vector<std::uint16_t> codes = KeyVirtualKeys(key.groups[group][0], key.groups[group][1]);
      if (codes.empty()) continue;
      if (IsLetterOrDigit(codes.front())) {
        // A later group's letter stays with the key of the group that had it first.
        const auto [held, fresh] = letterGroups.emplace(codes.front(), group);
        if (!fresh && held->second != group) continue;
      }
      codes_.emplace(key.keyCode, std::move(codes));
    }
  }
  for (std::uint16_t virtualKey : std::string_view("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ")) {
    if (letterGroups.count(virtualKey)) continue;
    const std::string place = UsPlaceOf(virtualKey);
    for (const TKeyboardKey& key : keys) {
      // A key that reads as another code there (the Greek ";" on the US Q) is grabbed for both.
      if (key.name == place) codes_[key.keyCode].push_back(virtualKey);
    }
  }
}

std::uint16_t TKeyboardMap::VirtualKeyOf(std::uint32_t keyCode) const {
  const auto found = codes_.find(keyCode);
  return found == codes_.end() ? 0 : found->second.front();
}

std::vector<std::uint32_t> TKeyboardMap::KeyCodesOf(std::uint16_t virtualKey) const {
  std::vector<std::uint32_t> keyCodes;
  for (const auto& [keyCode, codes] : codes_) {
    if (std::find(codes.begin(), codes.end(), virtualKey) != codes.end()) {
      keyCodes.push_back(keyCode);
    }
  }
  return keyCodes;
}

}  // namespace temirio
