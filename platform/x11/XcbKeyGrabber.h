#pragma once

#include "KeyGrabber.h"
#include "KeyboardMap.h"

#include <QAbstractNativeEventFilter>
#include <QObject>
#include <array>
#include <memory>
#include <vector>

struct xcb_connection_t;
struct xcb_mapping_notify_event_t;
struct _XCBKeySymbols;  // xcb_key_symbols_t
struct xkb_context;

namespace temirio {

// System-wide key grabs on the X server, through the application's own xcb connection: passive
// grabs on the root window, and presses picked out of the connection's events before Qt sees
// them. While another client holds the keyboard (an open menu) no passive grab fires, so the
// XInput2 raw key presses of the root window are read too; a press that both bring is one.
class XcbKeyGrabber : public QObject, public IKeyGrabber, public QAbstractNativeEventFilter {
  Q_OBJECT

 public:
  // Needs the QGuiApplication to run on the xcb platform; elsewhere no key can be grabbed.
  XcbKeyGrabber();
  ~XcbKeyGrabber() override;

  TGrabResult Grab(const TKeyCombination& combination, const TKeyAction& action) override;
  bool Ungrab(const TKeyCombination& combination) override;
  std::uint16_t VirtualKeyOfKeyCode(std::uint32_t nativeKeyCode) const override;

  bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

 private:
  // One passive grab of the server: a key with an exact modifier mask.
  struct TKeyGrab {
    std::uint8_t keyCode = 0;
    std::uint16_t modifiers = 0;
    friend bool operator==(const TKeyGrab&, const TKeyGrab&) = default;
  };
  struct TGrab {
    TKeyCombination combination;
    std::function<void()> onPress;
    std::uint16_t modifiers = 0;            // the X modifier mask of Shift, Ctrl and Alt
    std::vector<std::uint8_t> keyCodes;     // every key that produces the combination's key
  };
  struct KeySymbolsFree {
    void operator()(_XCBKeySymbols* symbols) const;
  };
  struct XkbContextFree {
    void operator()(xkb_context* context) const;
  };

  // Reads which modifier bits Alt and the lock keys have in the current modifier mapping.
  void ReadModifierMapping();
  // Reads which virtual-key code each key stands for, from the server's XKB keymap (every group,
  // the keys' names), or from the core mapping where there is no XKB.
  void ReadKeyboardMap();
  // Asks for the raw key events of every master keyboard on the root windows.
  void SelectRawKeys();
  std::vector<std::uint8_t> KeyCodesOf(std::uint16_t virtualKey) const;
  std::uint16_t ModifiersOf(const TKeyCombination& combination) const;
  // Every combination of the lock modifiers, so that a grab works whatever locks are on.
  std::vector<std::uint16_t> LockCombinations() const;
  // The server grabs that hold `grab`: each of its keys in every lock state.
  std::vector<TKeyGrab> KeyGrabsOf(const TGrab& grab) const;
  // Grabs `keyGrabs`; on refusal none of them stays grabbed.
  TGrabResult GrabKeys(const std::vector<TKeyGrab>& keyGrabs);
  void UngrabKeys(const std::vector<TKeyGrab>& keyGrabs);
  // The keyboard mapping changed: the grabs move to the keys that now carry their codes. Only
  // server grabs that change are touched, the new ones taken before the old ones go, so that a
  // press is never lost in between. `coreChange` is the core event that said so; without one
  // (XKB) the whole map is read again.
  void FollowKeyboardMapping(xcb_mapping_notify_event_t* coreChange);
  // A press of `keyCode` with the modifier `state`, from a key event or a raw one; true when it
  // is a grabbed combination's.
  bool Pressed(std::uint8_t keyCode, std::uint16_t state, std::uint32_t time);
  // A modifier key went down, as the raw events show: tells OnHotKeyMayFollow when the modifiers
  // held are all of some grabbed combination.
  void ModifierPressed();
  // The modifiers of `state`, the lock keys' left out.
  std::uint16_t WithoutLocks(std::uint16_t state) const;
  // The modifier mask of the keys that the raw events show held.
  std::uint16_t RawModifierState() const;
  // A press of a key held since its last press: the key's auto-repeat.
  bool IsRepeat(std::uint8_t keyCode, std::uint32_t time);
  void Released(std::uint8_t keyCode, std::uint32_t time);
  void Deliver(const TKeyCombination& combination);

  xcb_connection_t* connection_ = nullptr;
  std::vector<std::uint32_t> roots_;
  std::unique_ptr<_XCBKeySymbols, KeySymbolsFree> keySymbols_;
  std::unique_ptr<xkb_context, XkbContextFree> xkbContext_;
  TKeyboardMap keyboardMap_;
  std::array<std::uint8_t, 256> modifiersOfKey_{};  // each key code's modifier bits
  std::uint16_t altMask_ = 0;
  std::uint16_t lockMasks_[3] = {};  // Caps Lock, Num Lock, Scroll Lock; 0 when unmapped
  std::uint8_t xkbEventType_ = 0;  // the XKB extension's event code; 0 without XKB
  std::uint8_t xinputOpcode_ = 0;  // the XInput extension's major opcode; 0 without raw events
  std::vector<std::uint8_t> rawKeysDown_;  // every key the raw events show held
  std::uint8_t lastPressKey_ = 0;
  std::uint32_t lastPressTime_ = 0;
  std::vector<std::uint8_t> keysDown_;  // grabbed keys pressed and not released since
  std::uint8_t lastReleasedKey_ = 0;
  std::uint32_t lastReleaseTime_ = 0;
  std::vector<TGrab> grabs_;
  std::vector<TKeyGrab> keyGrabs_;  // what the server holds for grabs_
};

}  // namespace temirio
