/*
 * Maps indexes to grabbed key combinations and turns a press into a call of OnHotKey. Registering
 * converts the shortcut, checks that no index holds it yet, then grabs it with a callback that
 * carries the index through HotKeyMessage to DoHotKey. The grabs held and the last result per
 * index are kept apart, so unregistering leaves the result readable.
 */
#include "Hkhotkey.h"

#include "ErrorDisplay.h"

#include <algorithm>

namespace temirio {

namespace {

TKeyCombination CombinationOf(TShortCut shortCut) {
  const TSplitShortCut split = SplitShortCut(shortCut);
  return {split.Key, (split.Shift & ssShift) != 0, (split.Shift & ssCtrl) != 0,
          (split.Shift & ssAlt) != 0};
}

}  // namespace

THookHotKey::THookHotKey(QWidget* Owner, IKeyGrabber& grabber, IMessageBoxes& messages)
    : owner_(Owner), grabber_(grabber), messages_(messages) {}

THookHotKey::~THookHotKey() {
  // The grab callbacks capture this object, so its grabs are given up before it goes.
  for (const auto& [index, combinations] : registered_) {
    for (const TKeyCombination& combination : combinations) grabber_.Ungrab(combination);
  }
}

bool THookHotKey::RegisterShortCut(int Index, TShortCut ShortCut) {
  const TKeyCombination combination = CombinationOf(ShortCut);
  // The X server lets one client grab a combination twice; the second grab must be refused
  // here, as the system refuses it elsewhere.
  TGrabResult result = TGrabResult::HeldByOurHotKey;
  // Zero means that no index holds it, so 0 cannot serve as an index. Registering index 2 twice
  // with one combination gives HeldByOurHotKey the second time.
  if (HolderOf(ShortCut) == 0) {
    result = grabber_.Grab(combination, [this, Index] { HotKeyMessage(Index); });
  }
  // A new combination joins those the index already holds; it replaces none.
  if (result == TGrabResult::Grabbed) registered_[Index].push_back(combination);
  results_[Index] = result;
  return result == TGrabResult::Grabbed;
}

bool THookHotKey::UnregisterShortCut(int Index) {
  const auto found = registered_.find(Index);
  if (found == registered_.end()) return false;
  const std::vector<TKeyCombination> combinations = std::move(found->second);
  registered_.erase(found);
  for (const TKeyCombination& combination : combinations) grabber_.Ungrab(combination);
  return true;
}

TGrabResult THookHotKey::RegisterResult(int Index) const {
  const auto found = results_.find(Index);
  // An index never tried reads as Grabbed.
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
  if (Activate && owner_) grabber_.ActivateWindow(*owner_);
  OnHotKey(this, Index);
}

void THookHotKey::HotKeyMessage(int Index) {
  RunGuarded(messages_, [&] { DoHotKey(Index); });
}

}  // namespace temirio
