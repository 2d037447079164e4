#include "XcbKeyGrabber.h"

#include "VirtualKeys.h"
#include "XcbReply.h"
#include "XkbKeyboardKeys.h"

#include <QGuiApplication>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
#include <xcb/xinput.h>
#include <xkbcommon/xkbcommon-x11.h>
#include "XcbXkb.h"
#define XK_MISCELLANY
#include <X11/keysymdef.h>
#include <algorithm>
#include <cstdlib>
#include <initializer_list>

namespace temirio {

namespace {

constexpr std::uint8_t kSendEventBit = 0x80;
constexpr std::uint16_t kModifierBits = 0xFF;  // the state's upper bits are buttons and groups

template <typename T>
bool Contains(const std::vector<T>& values, T value) {
  return std::find(values.begin(), values.end(), value) != values.end();
}

}  // namespace

void XcbKeyGrabber::KeySymbolsFree::operator()(_XCBKeySymbols* symbols) const {
  xcb_key_symbols_free(symbols);
}

void XcbKeyGrabber::XkbContextFree::operator()(xkb_context* context) const {
  xkb_context_unref(context);
}

XcbKeyGrabber::XcbKeyGrabber() {
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  if (!x11 || !x11->connection()) return;
  connection_ = x11->connection();
  keySymbols_.reset(xcb_key_symbols_alloc(connection_));
  if (!keySymbols_) {
    connection_ = nullptr;
    return;
  }
  for (auto screens = xcb_setup_roots_iterator(xcb_get_setup(connection_)); screens.rem;
       xcb_screen_next(&screens)) {
    roots_.push_back(screens.data->root);
  }
  // Qt has selected the XKB events on its connection: its keyboard follows them too. Selecting
  // them here would replace its choice.
  const xcb_query_extension_reply_t* xkb = xcb_get_extension_data(connection_, &xcb_xkb_id);
  if (xkb && xkb->present) xkbEventType_ = xkb->first_event;
  xkbContext_.reset(xkb_context_new(XKB_CONTEXT_NO_FLAGS));
  ReadModifierMapping();
  ReadKeyboardMap();
  SelectRawKeys();
  QCoreApplication::instance()->installNativeEventFilter(this);
}

XcbKeyGrabber::~XcbKeyGrabber() {
  if (!connection_) return;
  if (QCoreApplication::instance()) QCoreApplication::instance()->removeNativeEventFilter(this);
  UngrabKeys(keyGrabs_);
  xcb_flush(connection_);
}

void XcbKeyGrabber::SelectRawKeys() {
  const xcb_query_extension_reply_t* xinput = xcb_get_extension_data(connection_, &xcb_input_id);
  if (!xinput || !xinput->present) return;
  // Raw events reach every client that asks for them, whoever grabs the keyboard, only from
  // XInput 2.1 on. Qt has announced its own version on this connection: this asks for no less.
  const XcbReply<xcb_input_xi_query_version_reply_t> version(xcb_input_xi_query_version_reply(
      connection_, xcb_input_xi_query_version(connection_, 2, 2), nullptr));
  if (!version || (version->major_version == 2 && version->minor_version < 1)) return;
  struct {
    xcb_input_event_mask_t head;
    std::uint32_t mask;
  } selection{{XCB_INPUT_DEVICE_ALL_MASTER, 1},
              XCB_INPUT_XI_EVENT_MASK_RAW_KEY_PRESS | XCB_INPUT_XI_EVENT_MASK_RAW_KEY_RELEASE};
  // Masks are kept per device: Qt's own selection on the root, for all devices, stays.
  for (const std::uint32_t root : roots_) {
    xcb_input_xi_select_events(connection_, root, 1, &selection.head);
  }
  xinputOpcode_ = xinput->major_opcode;
}

void XcbKeyGrabber::ReadKeyboardMap() {
  std::vector<TKeyboardKey> keys;
  if (xkbEventType_ != 0 && xkbContext_ &&
      xkb_x11_setup_xkb_extension(connection_, XKB_X11_MIN_MAJOR_XKB_VERSION,
                                  XKB_X11_MIN_MINOR_XKB_VERSION,
                                  XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, nullptr, nullptr, nullptr,
                                  nullptr)) {
    const std::int32_t device = xkb_x11_get_core_keyboard_device_id(connection_);
    if (xkb_keymap* keymap = device < 0 ? nullptr
                                        : xkb_x11_keymap_new_from_device(
                                              xkbContext_.get(), connection_, device,
                                              XKB_KEYMAP_COMPILE_NO_FLAGS)) {
      keys = KeyboardKeysOf(keymap);
      xkb_keymap_unref(keymap);
    }
  }
  if (keys.empty()) {
    // The core mapping holds the first two groups, two levels each, and no key names.
    const xcb_setup_t* setup = xcb_get_setup(connection_);
    for (int code = setup->min_keycode; code <= setup->max_keycode; ++code) {
      TKeyboardKey key;
      key.keyCode = static_cast<std::uint32_t>(code);
      for (int group = 0; group < 2; ++group) {
        key.groups.push_back(
            {xcb_key_symbols_get_keysym(keySymbols_.get(), static_cast<xcb_keycode_t>(code),
                                        2 * group),
             xcb_key_symbols_get_keysym(keySymbols_.get(), static_cast<xcb_keycode_t>(code),
                                        2 * group + 1)});
      }
      keys.push_back(std::move(key));
    }
  }
  keyboardMap_ = TKeyboardMap(keys);
}

void XcbKeyGrabber::ReadModifierMapping() {
  altMask_ = XCB_MOD_MASK_1;
  lockMasks_[0] = XCB_MOD_MASK_LOCK;
  lockMasks_[1] = lockMasks_[2] = 0;
  modifiersOfKey_.fill(0);
  const XcbReply<xcb_get_modifier_mapping_reply_t> reply(xcb_get_modifier_mapping_reply(
      connection_, xcb_get_modifier_mapping(connection_), nullptr));
  if (!reply) return;
  const xcb_keycode_t* keyCodes = xcb_get_modifier_mapping_keycodes(reply.get());
  const int perModifier = reply->keycodes_per_modifier;
  for (int modifier = 0; modifier < 8; ++modifier) {
    for (int slot = 0; slot < perModifier; ++slot) {
      modifiersOfKey_[keyCodes[modifier * perModifier + slot]] |=
          static_cast<std::uint8_t>(1u << modifier);
    }
  }
  // The bit of the first modifier that one of the keysyms' keys sets.
  const auto maskOf = [&](std::initializer_list<TKeySym> keySyms) -> std::uint16_t {
    for (int modifier = 0; modifier < 8; ++modifier) {
      for (int slot = 0; slot < perModifier; ++slot) {
        const xcb_keycode_t keyCode = keyCodes[modifier * perModifier + slot];
        if (keyCode == 0) continue;
        for (int column = 0; column < 4; ++column) {
          const TKeySym keySym = xcb_key_symbols_get_keysym(keySymbols_.get(), keyCode, column);
          if (std::find(keySyms.begin(), keySyms.end(), keySym) != keySyms.end()) {
            return static_cast<std::uint16_t>(1u << modifier);
          }
        }
      }
    }
    return 0;
  };
  if (const std::uint16_t alt = maskOf({XK_Alt_L, XK_Alt_R})) altMask_ = alt;
  const std::uint16_t taken = XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | altMask_;
  lockMasks_[1] = static_cast<std::uint16_t>(maskOf({XK_Num_Lock}) & ~taken);
  lockMasks_[2] = static_cast<std::uint16_t>(maskOf({XK_Scroll_Lock}) & ~taken);
}

std::vector<std::uint8_t> XcbKeyGrabber::KeyCodesOf(std::uint16_t virtualKey) const {
  std::vector<std::uint8_t> keyCodes;
  for (const std::uint32_t keyCode : keyboardMap_.KeyCodesOf(virtualKey)) {
    if (keyCode <= 0xFF) keyCodes.push_back(static_cast<std::uint8_t>(keyCode));
  }
  return keyCodes;
}

// KeyCodesOf the other way round, through the same map, so that a combination taken from a key
// is one whose grab takes that key again.
std::uint16_t XcbKeyGrabber::VirtualKeyOfKeyCode(std::uint32_t nativeKeyCode) const {
  if (!connection_) return 0;
  return keyboardMap_.VirtualKeyOf(nativeKeyCode);
}

std::uint16_t XcbKeyGrabber::ModifiersOf(const TKeyCombination& combination) const {
  std::uint16_t modifiers = 0;
  if (combination.shift) modifiers |= XCB_MOD_MASK_SHIFT;
  if (combination.ctrl) modifiers |= XCB_MOD_MASK_CONTROL;
  if (combination.alt) modifiers |= altMask_;
  return modifiers;
}

std::vector<std::uint16_t> XcbKeyGrabber::LockCombinations() const {
  std::vector<std::uint16_t> combinations{0};
  std::uint16_t used = 0;
  for (const std::uint16_t mask : lockMasks_) {
    if (mask == 0 || (mask & used) == mask) continue;
    used |= mask;
    const std::size_t count = combinations.size();
    for (std::size_t i = 0; i < count; ++i) {
      combinations.push_back(static_cast<std::uint16_t>(combinations[i] | mask));
    }
  }
  return combinations;
}

std::vector<XcbKeyGrabber::TKeyGrab> XcbKeyGrabber::KeyGrabsOf(const TGrab& grab) const {
  std::vector<TKeyGrab> keyGrabs;
  for (const std::uint8_t keyCode : grab.keyCodes) {
    for (const std::uint16_t locks : LockCombinations()) {
      keyGrabs.push_back({keyCode, static_cast<std::uint16_t>(grab.modifiers | locks)});
    }
  }
  return keyGrabs;
}

TGrabResult XcbKeyGrabber::GrabKeys(const std::vector<TKeyGrab>& keyGrabs) {
  std::vector<xcb_void_cookie_t> cookies;
  for (const std::uint32_t root : roots_) {
    for (const TKeyGrab& keyGrab : keyGrabs) {
      cookies.push_back(xcb_grab_key_checked(connection_, 0, root, keyGrab.modifiers,
                                             keyGrab.keyCode, XCB_GRAB_MODE_ASYNC,
                                             XCB_GRAB_MODE_ASYNC));
    }
  }
  TGrabResult result = TGrabResult::Grabbed;
  for (const xcb_void_cookie_t cookie : cookies) {
    const XcbError error(xcb_request_check(connection_, cookie));
    if (!error) continue;
    if (error->error_code == XCB_ACCESS) {
      result = TGrabResult::HeldByOtherProgram;
    } else if (result == TGrabResult::Grabbed) {
      result = TGrabResult::NoSuchKey;
    }
  }
  // Ungrabbing touches only this client's grabs, so undoing every attempt is safe.
  if (result != TGrabResult::Grabbed) UngrabKeys(keyGrabs);
  return result;
}

void XcbKeyGrabber::UngrabKeys(const std::vector<TKeyGrab>& keyGrabs) {
  if (keyGrabs.empty()) return;
  for (const std::uint32_t root : roots_) {
    for (const TKeyGrab& keyGrab : keyGrabs) {
      xcb_ungrab_key(connection_, keyGrab.keyCode, root, keyGrab.modifiers);
    }
  }
  xcb_flush(connection_);
}

TGrabResult XcbKeyGrabber::Grab(const TKeyCombination& combination,
                                const TKeyAction& action) {
  if (!connection_) return TGrabResult::NoSuchKey;
  TGrab grab{combination, action.onPress, ModifiersOf(combination),
             KeyCodesOf(combination.keyCode)};
  // The server lets a client grab the same key twice, the second silently replacing the first,
  // so a key that one of our grabs already holds with these modifiers is refused here.
  for (const TGrab& held : grabs_) {
    if (held.modifiers != grab.modifiers) continue;
    for (const std::uint8_t keyCode : grab.keyCodes) {
      if (Contains(held.keyCodes, keyCode)) return TGrabResult::HeldByOurHotKey;
    }
  }
  if (grab.keyCodes.empty()) return TGrabResult::NoSuchKey;
  const std::vector<TKeyGrab> keyGrabs = KeyGrabsOf(grab);
  const TGrabResult result = GrabKeys(keyGrabs);
  if (result != TGrabResult::Grabbed) return result;
  grabs_.push_back(std::move(grab));
  keyGrabs_.insert(keyGrabs_.end(), keyGrabs.begin(), keyGrabs.end());
  return result;
}

bool XcbKeyGrabber::Ungrab(const TKeyCombination& combination) {
  const auto found = std::find_if(grabs_.begin(), grabs_.end(), [&](const TGrab& grab) {
    return grab.combination == combination;
  });
  if (found == grabs_.end()) return false;
  std::vector<TKeyGrab> released;
  for (const TKeyGrab& keyGrab : KeyGrabsOf(*found)) {
    const auto held = std::find(keyGrabs_.begin(), keyGrabs_.end(), keyGrab);
    if (held == keyGrabs_.end()) continue;  // a dead grab holds nothing
    keyGrabs_.erase(held);
    released.push_back(keyGrab);
  }
  UngrabKeys(released);
  grabs_.erase(found);
  return true;
}

void XcbKeyGrabber::FollowKeyboardMapping(xcb_mapping_notify_event_t* coreChange) {
  if (coreChange) {
    xcb_refresh_keyboard_mapping(keySymbols_.get(), coreChange);
  } else if (_XCBKeySymbols* fresh = xcb_key_symbols_alloc(connection_)) {
    keySymbols_.reset(fresh);
  }
  ReadModifierMapping();
  ReadKeyboardMap();
  // What each grab needs now; a server grab that all of them keep is left alone, which makes a
  // change that moves no key (a new keyboard device, the first XTEST event) touch nothing.
  std::vector<TKeyGrab> wanted;
  std::vector<std::vector<TKeyGrab>> added(grabs_.size());
  for (std::size_t i = 0; i < grabs_.size(); ++i) {
    TGrab& grab = grabs_[i];
    grab.modifiers = ModifiersOf(grab.combination);
    grab.keyCodes = KeyCodesOf(grab.combination.keyCode);
    for (const TKeyGrab& keyGrab : KeyGrabsOf(grab)) {
      if (!Contains(keyGrabs_, keyGrab)) added[i].push_back(keyGrab);
    }
  }
  for (std::size_t i = 0; i < grabs_.size(); ++i) {
    // A key that another client took meanwhile leaves its combination registered but dead.
    if (!added[i].empty() && GrabKeys(added[i]) != TGrabResult::Grabbed) {
      grabs_[i].keyCodes.clear();
      continue;
    }
    for (const TKeyGrab& keyGrab : KeyGrabsOf(grabs_[i])) wanted.push_back(keyGrab);
  }
  std::vector<TKeyGrab> released;
  for (const TKeyGrab& keyGrab : keyGrabs_) {
    if (!Contains(wanted, keyGrab)) released.push_back(keyGrab);
  }
  UngrabKeys(released);
  keyGrabs_ = std::move(wanted);
}

bool XcbKeyGrabber::IsRepeat(std::uint8_t keyCode, std::uint32_t time) {
  // A repeating key comes as presses with no release in between (XKB's detectable auto-repeat)
  // or as a release and a press at the same time, which no hand can do.
  const bool repeat = Contains(keysDown_, keyCode) ||
                      (keyCode == lastReleasedKey_ && time == lastReleaseTime_);
  if (!Contains(keysDown_, keyCode)) keysDown_.push_back(keyCode);
  return repeat;
}

void XcbKeyGrabber::Released(std::uint8_t keyCode, std::uint32_t time) {
  keysDown_.erase(std::remove(keysDown_.begin(), keysDown_.end(), keyCode), keysDown_.end());
  lastReleasedKey_ = keyCode;
  lastReleaseTime_ = time;
}

std::uint16_t XcbKeyGrabber::RawModifierState() const {
  std::uint16_t state = 0;
  for (const std::uint8_t keyCode : rawKeysDown_) state |= modifiersOfKey_[keyCode];
  return state;
}

std::uint16_t XcbKeyGrabber::WithoutLocks(std::uint16_t state) const {
  state &= kModifierBits;
  for (const std::uint16_t mask : lockMasks_) state = static_cast<std::uint16_t>(state & ~mask);
  return state;
}

void XcbKeyGrabber::ModifierPressed() {
  const std::uint16_t held = WithoutLocks(RawModifierState());
  if (held == 0 || !OnHotKeyMayFollow) return;
  const bool begun = std::any_of(grabs_.begin(), grabs_.end(), [held](const TGrab& grab) {
    return (grab.modifiers & held) == held;
  });
  if (begun) OnHotKeyMayFollow();
}

bool XcbKeyGrabber::Pressed(std::uint8_t keyCode, std::uint16_t state, std::uint32_t time) {
  state = WithoutLocks(state);
  for (const TGrab& grab : grabs_) {
    if (grab.modifiers != state || !Contains(grab.keyCodes, keyCode)) continue;
    // One press comes twice when no other client holds the keyboard: as a raw event and then
    // through the passive grab, at the same server time.
    if (keyCode == lastPressKey_ && time == lastPressTime_) return true;
    // A held combination is one press: holding it must not take a capture per repeat.
    if (IsRepeat(keyCode, time)) return true;
    lastPressKey_ = keyCode;
    lastPressTime_ = time;
    // Handled from the event loop, not inside Qt's event reading: the handler may open a
    // modal box, whose loop reads events again.
    QMetaObject::invokeMethod(
        this, [this, combination = grab.combination] { Deliver(combination); },
        Qt::QueuedConnection);
    return true;
  }
  return false;
}

void XcbKeyGrabber::Deliver(const TKeyCombination& combination) {
  const auto found = std::find_if(grabs_.begin(), grabs_.end(), [&](const TGrab& grab) {
    return grab.combination == combination;
  });
  if (found == grabs_.end()) return;  // ungrabbed since the press
  // A copy: the handler may ungrab and so destroy the stored one.
  const std::function<void()> onPress = found->onPress;
  onPress();
}

bool XcbKeyGrabber::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
  if (eventType != "xcb_generic_event_t") return false;
  auto* event = static_cast<xcb_generic_event_t*>(message);
  const std::uint8_t type = event->response_type & ~kSendEventBit;
  if (xkbEventType_ != 0 && type == xkbEventType_) {
    // Layout switchers change the map through XKB, which tells its clients with these events
    // and sends them no core mapping event.
    const auto* change = reinterpret_cast<const xcb_xkb_map_notify_event_t*>(event);
    const std::uint8_t xkbType = change->xkbType;
    if (xkbType == XCB_XKB_NEW_KEYBOARD_NOTIFY || xkbType == XCB_XKB_MAP_NOTIFY) {
      FollowKeyboardMapping(nullptr);
    }
    return false;  // Qt reads the new map too
  }
  switch (type) {
    case XCB_KEY_PRESS: {
      const auto* press = reinterpret_cast<const xcb_key_press_event_t*>(event);
      if (!Contains(roots_, static_cast<std::uint32_t>(press->event))) return false;
      return Pressed(press->detail, press->state, press->time);
    }
    case XCB_GE_GENERIC: {
      const auto* generic = reinterpret_cast<const xcb_ge_generic_event_t*>(event);
      if (xinputOpcode_ == 0 || generic->extension != xinputOpcode_) return false;
      // The press and release events of XInput share one layout.
      const auto* raw = reinterpret_cast<const xcb_input_raw_key_press_event_t*>(event);
      const auto keyCode = static_cast<std::uint8_t>(raw->detail);
      if (generic->event_type == XCB_INPUT_RAW_KEY_PRESS) {
        const std::uint16_t state = RawModifierState();
        if (!Contains(rawKeysDown_, keyCode)) rawKeysDown_.push_back(keyCode);
        if (modifiersOfKey_[keyCode] != 0) ModifierPressed();
        Pressed(keyCode, state, raw->time);
      } else if (generic->event_type == XCB_INPUT_RAW_KEY_RELEASE) {
        rawKeysDown_.erase(std::remove(rawKeysDown_.begin(), rawKeysDown_.end(), keyCode),
                           rawKeysDown_.end());
        Released(keyCode, raw->time);
      }
      return false;  // nothing of Qt's own
    }
    case XCB_KEY_RELEASE: {
      // While a grab is active the release of its key comes to the root window as well.
      const auto* release = reinterpret_cast<const xcb_key_release_event_t*>(event);
      if (Contains(roots_, static_cast<std::uint32_t>(release->event))) {
        Released(release->detail, release->time);
      }
      return false;
    }
    case XCB_MAPPING_NOTIFY: {
      auto* change = reinterpret_cast<xcb_mapping_notify_event_t*>(event);
      if (change->request == XCB_MAPPING_POINTER) return false;
      FollowKeyboardMapping(change);
      return false;  // Qt reads the new mapping too
    }
    default:
      return false;
  }
}

}  // namespace temirio
