#pragma once

#include "KeyGrabber.h"
#include "ShortCut.h"

#include <QObject>
#include <functional>
#include <map>
#include <vector>

namespace temirio {

class IMessageBoxes;

using THotKeyEvent = std::function<void(QObject* Sender, int Index)>;

// System-wide hotkeys under the program's own identifiers: each press of a registered
// combination raises OnHotKey with the identifier it was registered under. No window is brought
// forward: the foreground window stays the user's, which is what a capture takes.
class THookHotKey : public QObject {
  Q_OBJECT

 public:
  THookHotKey(IKeyGrabber& grabber, IMessageBoxes& messages);
  // Drops every grab still held: no registration outlives the component.
  ~THookHotKey() override;

  THookHotKey(const THookHotKey&) = delete;
  THookHotKey& operator=(const THookHotKey&) = delete;

  THotKeyEvent OnHotKey;

  // True when the combination was grabbed under `Index`, or handed to a desktop that decides. An identifier may hold several
  // combinations; the grabber refuses one whose keys any identifier already holds.
  bool RegisterShortCut(int Index, TShortCut ShortCut);
  // Drops every combination held under `Index`; false when it held none.
  bool UnregisterShortCut(int Index);

  // Marks `Index` as one this desktop cannot serve, for the reason given (empty: it can again):
  // RegisterShortCut then refuses it with NotPossibleHere without asking the grabber.
  void SetNotPossible(int Index, QString Reason);

  // What `Index` does, for a desktop that keeps the binding itself: the command line's capture
  // kind and the title the desktop shows.
  void SetAction(int Index, QString CaptureKind, QString Description);

  // The outcome of the latest RegisterShortCut under `Index` (Grabbed when there was none), so
  // that the settings can say why a hotkey does not work.
  TGrabResult RegisterResult(int Index) const;
  // Why the latest RegisterShortCut under `Index` was NotPossibleHere; empty otherwise.
  QString NotPossibleReason(int Index) const;
  // The identifier that holds the combination of `ShortCut`, 0 when none of ours does; tells a
  // combination refused because its own identifier still holds it from one taken by another.
  int HolderOf(TShortCut ShortCut) const;
  // Where the latest RegisterShortCut under `Index` was DesktopDecides: the key the desktop says
  // it gave it; empty while it has not said.
  QString DesktopTrigger(int Index) const;

  // The grabber that holds the hotkeys; the settings dialog's hotkey edits read keys with it, so
  // that what they take is what a grab takes.
  IKeyGrabber& KeyGrabber() const { return grabber_; }

 protected:
  // Raises OnHotKey; with no handler nothing happens.
  virtual void DoHotKey(int Index);

 private:
  // A press as it arrives: the handler's errors are shown here and go no further.
  void HotKeyMessage(int Index);

  IKeyGrabber& grabber_;
  IMessageBoxes& messages_;
  std::map<int, std::vector<TKeyCombination>> registered_;
  std::map<int, TGrabResult> results_;
  std::map<int, QString> notPossible_;
  std::map<int, QString> notPossibleReasons_;
  std::map<int, TKeyAction> actions_;
};

}  // namespace temirio
