#pragma once

#include "KeyGrabber.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <vector>

namespace temirio {

// A key combination as sway compares bindings: its modifier mask and the keysym.
struct TSwayCombination {
  std::uint32_t modifiers = 0;
  std::uint32_t keySym = 0;
  friend bool operator==(const TSwayCombination&, const TSwayCombination&) = default;
};

// The combinations of sway's bindsym that take `combination`, one for each key it stands for
// ("Ctrl+Mod1+a"); empty for a key code without a key.
std::vector<TSwayCombination> SwayCombinationsOf(const TKeyCombination& combination);
// The text of bindsym's first argument for `combination`.
QString SwayKeysText(const TSwayCombination& combination);
// A bindsym key text as sway reads it ("$mod" already replaced): modifier names in any case,
// keysym names as xkbcommon reads them without regard to case; nullopt for anything else (several
// keys, a mouse button).
std::optional<TSwayCombination> ParseSwayKeys(const QString& keys);

// The command that binds `combination` to call the running program's Capture(`hotKey`) on the
// session bus.
QString SwayBindCommand(const TSwayCombination& combination, int hotKey);
QString SwayUnbindCommand(const TSwayCombination& combination);

// sway's answer to a run_command: the first failed command's error, empty when all succeeded.
// A reply that is not a list of results counts as an error.
QString SwayCommandError(const QByteArray& reply);

// The key bindings of the default mode in the configuration text that sway's get_config gives
// (its main file as read at start): `set` variables replaced, continued lines joined, `bindsym
// {...}` blocks read, `mode` blocks and mouse, release and per-device bindings left out. Files the
// text includes and bindings made at run time are not in it.
std::vector<TSwayCombination> SwayConfigBindings(const QByteArray& getConfigReply);

}  // namespace temirio
