#pragma once

#include "KeyGrabber.h"

#include <QAbstractNativeEventFilter>
#include <QObject>
#include <memory>
#include <vector>

struct xcb_connection_t;
struct xcb_mapping_notify_event_t;
struct _XCBKeySymbols;  // xcb_key_symbols_t

namespace temirio {

// System-wide key grabs on the X server, through the application's own xcb connection: passive
// grabs on the root window, and presses picked out of the connection's events before Qt sees
// them.
class XcbKeyGrabber : public QObject, public IKeyGrabber, public QAbstractNativeEventFilter {
  Q_OBJECT

 public:
  // Needs the QGuiApplication to run on the xcb platform; elsewhere no key can be grabbed.
  XcbKeyGrabber();
  ~XcbKeyGrabber() override;

  TGrabResult Grab(const TKeyCombination& combination, std::function<void()> onPress) override;
  bool Ungrab(const TKeyCombination& combination) override;
  void ActivateWindow(QWidget& window) override;
  std::uint16_t VirtualKeyOfKeyCode(std::uint32_t nativeKeyCode) const override;

  bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

 private:
  struct TGrab {
    TKeyCombination combination;
    std::function<void()> onPress;
    std::uint16_t modifiers = 0;            // the X modifier mask of Shift, Ctrl and Alt
    std::vector<std::uint8_t> keyCodes;     // every key that produces the combination's key
  };
  struct KeySymbolsFree {
    void operator()(_XCBKeySymbols* symbols) const;
  };

  // Reads which modifier bits Alt and the lock keys have in the current modifier mapping.
  void ReadModifierMapping();
  std::vector<std::uint8_t> KeyCodesOf(std::uint16_t virtualKey) const;
  std::uint16_t ModifiersOf(const TKeyCombination& combination) const;
  // Every combination of the lock modifiers, so that a grab works whatever locks are on.
  std::vector<std::uint16_t> LockCombinations() const;
  // Grabs the keys of `grab` in every lock state; on refusal nothing stays grabbed.
  TGrabResult GrabKeys(const TGrab& grab);
  void UngrabKeys(const TGrab& grab);
  void Regrab();
  // The keyboard mapping changed: the grabs move to the keys that now carry their keysyms.
  // `coreChange` is the core event that said so; without one (XKB) the whole map is read again.
  void FollowKeyboardMapping(xcb_mapping_notify_event_t* coreChange);
  // A press of a key held since its last press: the key's auto-repeat.
  bool IsRepeat(std::uint8_t keyCode, std::uint32_t time);
  void Released(std::uint8_t keyCode, std::uint32_t time);
  void Deliver(const TKeyCombination& combination);

  xcb_connection_t* connection_ = nullptr;
  std::vector<std::uint32_t> roots_;
  std::unique_ptr<_XCBKeySymbols, KeySymbolsFree> keySymbols_;
  std::uint16_t altMask_ = 0;
  std::uint16_t lockMasks_[3] = {};  // Caps Lock, Num Lock, Scroll Lock; 0 when unmapped
  std::uint8_t xkbEventType_ = 0;  // the XKB extension's event code; 0 without XKB
  std::uint32_t lastPressTime_ = 0;
  std::vector<std::uint8_t> keysDown_;  // grabbed keys pressed and not released since
  std::uint8_t lastReleasedKey_ = 0;
  std::uint32_t lastReleaseTime_ = 0;
  std::vector<TGrab> grabs_;
};

}  // namespace temirio
