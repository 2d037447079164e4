/*
 * Collects the wanted hotkeys in held_ and hands them to the portal as one set. Grab records a
 * hotkey and posts a single Settle to the event loop, which binds anew only when the set differs
 * from bound_. The captureKind serves as the portal's shortcut id, so presses and trigger texts
 * coming back are matched to hotkeys by it.
 */
#include "GlobalShortcuts.h"

#include "VirtualKeys.h"

#include <QMetaObject>
#include <array>
#include <xkbcommon/xkbcommon.h>

namespace temirio {

// Builds the preferred trigger from the first keysym of the key code: Ctrl+Shift with code 0x41
// gives "CTRL+SHIFT+a". An empty result means the key has no usable name, which Grab reports as
// NoSuchKey.
QString PortalTriggerOf(const TKeyCombination& combination) {
  const std::vector<TKeySym> keySyms = VirtualKeyToKeySyms(combination.keyCode);
  if (keySyms.empty()) return {};
  std::array<char, 64> name{};
  if (xkb_keysym_get_name(keySyms.front(), name.data(), name.size()) <= 0) return {};
  QString trigger;
  if (combination.ctrl) trigger += QLatin1String("CTRL+");
  if (combination.alt) trigger += QLatin1String("ALT+");
  if (combination.shift) trigger += QLatin1String("SHIFT+");
  return trigger + QString::fromLatin1(name.data());
}

TGlobalShortcuts::TGlobalShortcuts(std::unique_ptr<IShortcutsPortal> portal, TKeyboardMap keyboard)
    : portal_(std::move(portal)), keyboard_(std::move(keyboard)) {
  portal_->OnActivated = [this](const QString& id) {
    const auto found = held_.find(id);
    // An ungrabbed hotkey can still be bound in the desktop's session; its press ends here.
    if (found == held_.end()) return;
    // A copy: the press may register the hotkeys anew.
    const std::function<void()> onPress = found->second.action.onPress;
    if (onPress) onPress();
  };
  portal_->OnTriggers = [this](const std::map<QString, QString>& triggers) {
    triggers_ = triggers;
    if (OnDesktopTriggersChanged) OnDesktopTriggersChanged();
  };
}

// The callbacks capture `this`, so they are cleared before the members they use are destroyed.
TGlobalShortcuts::~TGlobalShortcuts() {
  portal_->OnActivated = nullptr;
  portal_->OnTriggers = nullptr;
}

TGrabResult TGlobalShortcuts::Grab(const TKeyCombination& combination, const TKeyAction& action) {
  if (PortalTriggerOf(combination).isEmpty()) return TGrabResult::NoSuchKey;
  // A combination held under another captureKind is refused; the same kind may grab again, which
  // replaces its earlier combination and action.
  if (const THeld* holder = Find(combination); holder && holder->action.captureKind != action.captureKind) {
    return TGrabResult::HeldByOurHotKey;
  }
  held_[action.captureKind] = {combination, action};
  grabbedSinceSettled_ = true;
  // Several grabs in a row share one queued Settle, so the portal sees the finished set and not
  // each step towards it.
  if (!settlePosted_) {
    settlePosted_ = true;
    QMetaObject::invokeMethod(this, [this] { Settle(); }, Qt::QueuedConnection);
  }
  return TGrabResult::DesktopDecides;
}

bool TGlobalShortcuts::Ungrab(const TKeyCombination& combination) {
  const THeld* held = Find(combination);
  if (!held) return false;
  held_.erase(held->action.captureKind);
  return true;
}

QString TGlobalShortcuts::DesktopTrigger(const TKeyCombination& combination) const {
  const THeld* held = Find(combination);
  if (!held) return {};
  const auto found = triggers_.find(held->action.captureKind);
  return found == triggers_.end() ? QString() : found->second;
}

std::uint16_t TGlobalShortcuts::VirtualKeyOfKeyCode(std::uint32_t nativeKeyCode) const {
  return keyboard_.VirtualKeyOf(nativeKeyCode);
}

// Only ungrabs since the last session (a pause): it stays, its presses ignored.
void TGlobalShortcuts::Settle() {
  settlePosted_ = false;
  if (!grabbedSinceSettled_) return;
  grabbedSinceSettled_ = false;
  std::vector<TPortalShortcut> wanted = Wanted();
  // Grabbing the same hotkeys again after a pause ends here and keeps the session.
  if (wanted == bound_) return;
  bound_ = std::move(wanted);
  // The old texts belong to the replaced session; DesktopTrigger returns an empty string until the
  // portal reports new ones.
  triggers_.clear();
  portal_->Bind(bound_);
  if (OnDesktopTriggersChanged) OnDesktopTriggersChanged();
}

std::vector<TPortalShortcut> TGlobalShortcuts::Wanted() const {
  std::vector<TPortalShortcut> wanted;
  for (const auto& [id, held] : held_) {
    wanted.push_back({id, held.action.description, PortalTriggerOf(held.combination)});
  }
  return wanted;
}

const TGlobalShortcuts::THeld* TGlobalShortcuts::Find(const TKeyCombination& combination) const {
  for (const auto& [id, held] : held_) {
    if (held.combination == combination) return &held;
  }
  return nullptr;
}

}  // namespace temirio
