#pragma once

#include "SettingsDialog.h"

#include <functional>

namespace temirio {

// A settings dialog without widgets: open while `visible`, and its modal run is `onShowModal`.
struct FakeSettingsDialog : ISettingsDialog {
  bool visible = true;
  std::function<void()> onShowModal;
  TCaptPropValues Values() const override { return {}; }
  bool Visible() const override { return visible; }
  void Button3Click() override {}
  void ShowModal() override {
    if (onShowModal) onShowModal();
  }
  void Release() override {}
};

}  // namespace temirio
