/*
 * Walks a keymap's keycode range and records, for each key with at least one layout, its code, its
 * name and the first two levels of every layout.
 */
#include "XkbKeyboardKeys.h"

#include <xkbcommon/xkbcommon.h>

namespace temirio {

std::vector<TKeyboardKey> KeyboardKeysOf(xkb_keymap* keymap) {
  std::vector<TKeyboardKey> keys;
  for (xkb_keycode_t code = xkb_keymap_min_keycode(keymap); code <= xkb_keymap_max_keycode(keymap);
       ++code) {
    const xkb_layout_index_t layouts = xkb_keymap_num_layouts_for_key(keymap, code);
    if (layouts == 0) continue;
    TKeyboardKey key;
    key.keyCode = code;
    if (const char* name = xkb_keymap_key_get_name(keymap, code)) key.name = name;
    for (xkb_layout_index_t layout = 0; layout < layouts; ++layout) {
      std::array<TKeySym, 2> levels{};
      for (xkb_level_index_t level = 0; level < 2; ++level) {
        const xkb_keysym_t* syms = nullptr;
        // A level without a symbol keeps its zero, so each layout yields exactly two entries;
        // where a level has several symbols, only the first is kept.
        if (xkb_keymap_key_get_syms_by_level(keymap, code, layout, level, &syms) > 0) {
          levels[level] = syms[0];
        }
      }
      key.groups.push_back(levels);
    }
    keys.push_back(std::move(key));
  }
  return keys;
}

}  // namespace temirio
