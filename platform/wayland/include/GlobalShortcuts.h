#pragma once

#include "KeyGrabber.h"
#include "KeyboardMap.h"

#include <QObject>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace temirio {

// One shortcut as the GlobalShortcuts portal takes it.
struct TPortalShortcut {
  QString id;                // the hotkey's capture kind
  QString description;       // what the desktop shows the user
  QString preferredTrigger;  // the stored key, as the shortcuts specification writes it
  friend bool operator==(const TPortalShortcut&, const TPortalShortcut&) = default;
};

// The key "CTRL+ALT+a": the modifiers, then the key's keysym name; empty for a code without a key.
QString PortalTriggerOf(const TKeyCombination& combination);

// The desktop's side of the portal: a session that binds a set of shortcuts and says which key
// each got and when one is pressed.
class IShortcutsPortal {
 public:
  virtual ~IShortcutsPortal() = default;
  // Ends the session made last, if any, and makes one that binds `shortcuts`; none makes none.
  virtual void Bind(const std::vector<TPortalShortcut>& shortcuts) = 0;
  // A shortcut of the session made last was pressed.
  std::function<void(const QString& id)> OnActivated;
  // The desktop says which key it gave each shortcut of the session made last, in its words.
  std::function<void(const std::map<QString, QString>& triggers)> OnTriggers;
};

// Hotkeys through the GlobalShortcuts portal: the hotkeys registered together (at start, by the
// dialog's apply) become one session, made once the event loop runs again. The desktop binds
// what it and the user decide, so a grab answers DesktopDecides. A session binds once: an ungrab
// (the pause, an edit being typed into) only stops its presses, and a grab of what the session
// binds already takes them again; a new session is made only when grabs ask for other keys.
class TGlobalShortcuts : public QObject, public IKeyGrabber {
 public:
  TGlobalShortcuts(std::unique_ptr<IShortcutsPortal> portal, TKeyboardMap keyboard);
  ~TGlobalShortcuts() override;

  TGrabResult Grab(const TKeyCombination& combination, const TKeyAction& action) override;
  bool Ungrab(const TKeyCombination& combination) override;
  QString DesktopTrigger(const TKeyCombination& combination) const override;
  std::uint16_t VirtualKeyOfKeyCode(std::uint32_t nativeKeyCode) const override;

 private:
  struct THeld {
    TKeyCombination combination;
    TKeyAction action;
  };

  void Settle();
  std::vector<TPortalShortcut> Wanted() const;
  const THeld* Find(const TKeyCombination& combination) const;

  std::unique_ptr<IShortcutsPortal> portal_;
  TKeyboardMap keyboard_;
  // By shortcut id: the grabs in force, whose presses are handed on.
  std::map<QString, THeld> held_;
  std::vector<TPortalShortcut> bound_;
  std::map<QString, QString> triggers_;
  bool grabbedSinceSettled_ = false;
  bool settlePosted_ = false;
};

}  // namespace temirio
