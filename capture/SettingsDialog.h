#pragma once

#include "CaptPropValues.h"

#include <functional>

namespace temirio {

class TCaptMain;

// The settings dialog as the main window meets it. The dialog is built on the main window, in a
// library above this one: the main window knows it only through this, and the program's wiring
// tells it how to make one (TCaptMain::NewSettingsDialog).
class ISettingsDialog {
 public:
  virtual ~ISettingsDialog() = default;
  // What the controls hold now.
  virtual TCaptPropValues Values() const = 0;
  // On the screen: made and not yet closed.
  virtual bool Visible() const = 0;
  // "閉じる(&C)": registers the stored hotkeys again and closes, applying nothing.
  virtual void Button3Click() = 0;
  // Shows the dialog modally and returns once it has closed.
  virtual void ShowModal() = 0;
  // Frees the dialog once the events already queued for it are done.
  virtual void Release() = 0;
};

// Makes a new settings dialog working on `main`; it lives until its Release.
using TSettingsDialogFactory = std::function<ISettingsDialog*(TCaptMain& main)>;

// The open settings dialog, null while none is open.
extern ISettingsDialog* CaptProp;

}  // namespace temirio
