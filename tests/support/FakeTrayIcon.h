#pragma once

#include "Desktop.h"
#include "TrayIcon.h"

#include <QMenu>
#include <vector>

namespace temirio {

// Records what the notification area was asked to show.
class FakeTrayIcon : public ITrayIcon {
 public:
  struct Call {
    enum Kind { Add, Modify, Remove } kind;
    TTrayPicture picture;
    QString tip;
    friend bool operator==(const Call&, const Call&) = default;
  };
  void Add(TTrayPicture picture, const QString& tip) override {
    calls.push_back({Call::Add, picture, tip});
  }
  void Modify(TTrayPicture picture, const QString& tip) override {
    calls.push_back({Call::Modify, picture, tip});
  }
  void Remove() override { calls.push_back({Call::Remove, {}, {}}); }
  void SetContextMenu(QMenu& menu) override { contextMenu = &menu; }
  // A press of a button over the icon, as the desktop reports it.
  void Press(TTrayButton button) { OnButtonDown(button); }

  std::vector<Call> calls;
  QMenu* contextMenu = nullptr;
};

class FakeDesktop : public IDesktop {
 public:
  QPoint CursorPos() override { return cursor; }
  void Popup(QMenu& menu, const QPoint& at) override { popups.push_back({&menu, at}); }
  void SetForegroundWindow(QWidget* window) override { raised.push_back(window); }
  void OpenDocument(const QString& path, std::function<void(const QString&)> failed) override {
    opened.push_back(path);
    openFailed = std::move(failed);
  }

  QPoint cursor{100, 200};
  std::vector<std::pair<QMenu*, QPoint>> popups;
  std::vector<QWidget*> raised;
  std::vector<QString> opened;
  // The last opening's report of a failure, for the test to call as the desktop would.
  std::function<void(const QString&)> openFailed;
};

}  // namespace temirio
