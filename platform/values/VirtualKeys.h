#pragma once

#include <cstdint>
#include <vector>

namespace temirio {

// X keysyms are 32-bit values (X11/keysymdef.h, X11/XF86keysym.h).
using TKeySym = std::uint32_t;

// The keysyms whose keys a grab of the Windows virtual-key code takes; empty for a code that no
// X key stands for.
std::vector<TKeySym> VirtualKeyToKeySyms(std::uint16_t virtualKey);

// The virtual-key code of a key that produces `keySym` at its first level, the way Windows
// codes that key (the keypad's Home with Num Lock off is the Home key); 0 when none does.
std::uint16_t KeySymToVirtualKey(TKeySym keySym);

// The codes whose grab takes the key that produces `first` and `second` at its first two levels,
// first the one Windows gives the key (where Windows reports two, the one of its first press);
// empty for a key that no code stands for.
std::vector<std::uint16_t> KeyVirtualKeys(TKeySym first, TKeySym second);

}  // namespace temirio
