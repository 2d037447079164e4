/*
 * Turns shortcuts into key combinations, has the grabber hold them, and routes each press back to
 * OnHotKey with its identifier. What is held is kept apart from the latest outcome and its reason,
 * so a refusal can still be explained afterwards. SetAction and SetNotPossible only store data
 * that the next RegisterShortCut reads, so they must come before it.
 */
#include "Hkhotkey.h"

#include "ErrorDisplay.h"

#include <algorithm>

namespace temirio {

namespace {

// Splits off the modifier bits: 0x4043 gives key 0x43 with only the Ctrl flag true.
TKeyCombination CombinationOf(TShortCut shortCut) {
  const TSplitShortCut split = SplitShortCut(shortCut);
  return {split.Key, (split.Shift & ssShift) != 0, (split.Shift & ssCtrl) != 0,
          (split.Shift & ssAlt) != 0};
}

}  // namespace

THookHotKey::THookHotKey(IKeyGrabber& grabber, IMessageBoxes& messages)
    : grabber_(grabber), messages_(messages) {}

THookHotKey::~THookHotKey() {
  for (const auto& [index, combinations] : registered_) {
    for (const TKeyCombination& combination : combinations) grabber_.Ungrab(combination);
  }
}

bool THookHotKey::RegisterShortCut(int Index, TShortCut ShortCut) {
  const TKeyCombination combination = CombinationOf(ShortCut);
  TGrabResult result;
  QString reason;
  if (const auto found = notPossible_.find(Index); found != notPossible_.end()) {
    result = TGrabResult::NotPossibleHere;
    reason = found->second;
  } else {
    // Works on a copy, so the stored action never carries a handler; an identifier without
    // SetAction gets a default one. The handler captures this, which is why the destructor has to
    // ungrab.
    TKeyAction action = actions_[Index];
    action.onPress = [this, Index] { HotKeyMessage(Index); };
    action.hotKey = Index;
    result = grabber_.Grab(combination, action);
    if (result == TGrabResult::NotPossibleHere) reason = grabber_.NotPossibleReason();
  }
  const bool held = result == TGrabResult::Grabbed || result == TGrabResult::DesktopDecides;
  // A refused attempt adds nothing here, and combinations held earlier under the identifier stay
  // held.
  if (held) registered_[Index].push_back(combination);
  results_[Index] = result;
  notPossibleReasons_[Index] = reason;
  return held;
}

bool THookHotKey::UnregisterShortCut(int Index) {
  const auto found = registered_.find(Index);
  if (found == registered_.end()) return false;
  // Moved out first, because erase destroys the stored vector.
  const std::vector<TKeyCombination> combinations = std::move(found->second);
  registered_.erase(found);
  for (const TKeyCombination& combination : combinations) grabber_.Ungrab(combination);
  return true;
}

void THookHotKey::SetNotPossible(int Index, QString Reason) {
  if (Reason.isEmpty()) {
    notPossible_.erase(Index);
  } else {
    notPossible_[Index] = std::move(Reason);
  }
}

void THookHotKey::SetAction(int Index, QString CaptureKind, QString Description) {
  actions_[Index] = {std::move(CaptureKind), std::move(Description), {}};
}

QString THookHotKey::DesktopTrigger(int Index) const {
  if (RegisterResult(Index) != TGrabResult::DesktopDecides) return {};
  const auto found = registered_.find(Index);
  // Unregistering leaves the old result in place, so DesktopDecides alone does not prove that a
  // combination is still held.
  if (found == registered_.end() || found->second.empty()) return {};
  // The last element belongs to the latest registration, as RegisterShortCut appends.
  return grabber_.DesktopTrigger(found->second.back());
}

QString THookHotKey::NotPossibleReason(int Index) const {
  const auto found = notPossibleReasons_.find(Index);
  return found == notPossibleReasons_.end() ? QString() : found->second;
}

TGrabResult THookHotKey::RegisterResult(int Index) const {
  const auto found = results_.find(Index);
  return found == results_.end() ? TGrabResult::Grabbed : found->second;
}

int THookHotKey::HolderOf(TShortCut ShortCut) const {
  const TKeyCombination combination = CombinationOf(ShortCut);
  for (const auto& [index, combinations] : registered_) {
    if (std::find(combinations.begin(), combinations.end(), combination) != combinations.end()) {
      return index;
    }
  }
  return 0;
}

void THookHotKey::DoHotKey(int Index) {
  if (!OnHotKey) return;
  OnHotKey(this, Index);
}

void THookHotKey::HotKeyMessage(int Index) {
  // DoHotKey is virtual, so an override runs inside the guard too.
  RunGuarded(messages_, [&] { DoHotKey(Index); });
}

}  // namespace temirio
