#pragma once

#include "KeyboardMap.h"

#include <vector>

struct xkb_keymap;

namespace temirio {

// The keys of an xkbcommon keymap, whether compiled from a layout's names or read from the
// X server.
std::vector<TKeyboardKey> KeyboardKeysOf(xkb_keymap* keymap);

}  // namespace temirio
