#include "XcbKeyGrabber.h"

#include "VirtualKeys.h"
#include "XcbReply.h"

#include <QGuiApplication>
#include <QWidget>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
// xcb's XKB header names a structure member "explicit", a keyword of C++.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit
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
  ReadModifierMapping();
  QCoreApplication::instance()->installNativeEventFilter(this);
}

XcbKeyGrabber::~XcbKeyGrabber() {
  if (!connection_) return;
  if (QCoreApplication::instance()) QCoreApplication::instance()->removeNativeEventFilter(this);
  for (const TGrab& grab : grabs_) UngrabKeys(grab);
  xcb_flush(connection_);
}

void XcbKeyGrabber::ReadModifierMapping() {
  altMask_ = XCB_MOD_MASK_1;
  lockMasks_[0] = XCB_MOD_MASK_LOCK;
  lockMasks_[1] = lockMasks_[2] = 0;
  const XcbReply<xcb_get_modifier_mapping_reply_t> reply(xcb_get_modifier_mapping_reply(
      connection_, xcb_get_modifier_mapping(connection_), nullptr));
  if (!reply) return;
  const xcb_keycode_t* keyCodes = xcb_get_modifier_mapping_keycodes(reply.get());
  const int perModifier = reply->keycodes_per_modifier;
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
  const std::vector<TKeySym> keySyms = VirtualKeyToKeySyms(virtualKey);
  std::vector<std::uint8_t> keyCodes;
  if (keySyms.empty()) return keyCodes;
  const xcb_setup_t* setup = xcb_get_setup(connection_);
  for (int keyCode = setup->min_keycode; keyCode <= setup->max_keycode; ++keyCode) {
    const auto code = static_cast<xcb_keycode_t>(keyCode);
    const TKeySym first = xcb_key_symbols_get_keysym(keySymbols_.get(), code, 0);
    const TKeySym second = xcb_key_symbols_get_keysym(keySymbols_.get(), code, 1);
    // A key is the one whose first level is the keysym. The keypad's digits are the exception:
    // they sit at the second level, the one Num Lock selects. Other second levels stay out, or
    // the comma key would count as "<" too.
    if (Contains(keySyms, first) || (xcb_is_keypad_key(second) && Contains(keySyms, second))) {
      keyCodes.push_back(code);
    }
  }
  return keyCodes;
}

// KeyCodesOf the other way round: the code is read from the key's first level, or from its
// second where that is a keypad keysym, so that a combination taken from a key is one whose grab
// takes that key again.
std::uint16_t XcbKeyGrabber::VirtualKeyOfKeyCode(std::uint32_t nativeKeyCode) const {
  if (!connection_ || nativeKeyCode > 0xFF) return 0;
  const auto code = static_cast<xcb_keycode_t>(nativeKeyCode);
  const TKeySym second = xcb_key_symbols_get_keysym(keySymbols_.get(), code, 1);
  for (const TKeySym keySym : {xcb_key_symbols_get_keysym(keySymbols_.get(), code, 0),
                               xcb_is_keypad_key(second) ? second : TKeySym{0}}) {
    const std::uint16_t virtualKey = KeySymToVirtualKey(keySym);
    // A keysym that names a key only in events (the keypad's Home) is not one the grab takes.
    if (virtualKey != 0 && Contains(VirtualKeyToKeySyms(virtualKey), keySym)) return virtualKey;
  }
  return 0;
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

TGrabResult XcbKeyGrabber::GrabKeys(const TGrab& grab) {
  if (grab.keyCodes.empty()) return TGrabResult::NoSuchKey;
  std::vector<xcb_void_cookie_t> cookies;
  for (const std::uint32_t root : roots_) {
    for (const std::uint8_t keyCode : grab.keyCodes) {
      for (const std::uint16_t locks : LockCombinations()) {
        cookies.push_back(xcb_grab_key_checked(connection_, 0, root,
                                               static_cast<std::uint16_t>(grab.modifiers | locks),
                                               keyCode, XCB_GRAB_MODE_ASYNC,
                                               XCB_GRAB_MODE_ASYNC));
      }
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
  if (result != TGrabResult::Grabbed) UngrabKeys(grab);
  return result;
}

void XcbKeyGrabber::UngrabKeys(const TGrab& grab) {
  for (const std::uint32_t root : roots_) {
    for (const std::uint8_t keyCode : grab.keyCodes) {
      for (const std::uint16_t locks : LockCombinations()) {
        xcb_ungrab_key(connection_, keyCode, root,
                       static_cast<std::uint16_t>(grab.modifiers | locks));
      }
    }
  }
  xcb_flush(connection_);
}

TGrabResult XcbKeyGrabber::Grab(const TKeyCombination& combination,
                                std::function<void()> onPress) {
  if (!connection_) return TGrabResult::NoSuchKey;
  TGrab grab{combination, std::move(onPress), ModifiersOf(combination),
             KeyCodesOf(combination.keyCode)};
  // The server lets a client grab the same key twice, the second silently replacing the first,
  // so a key that one of our grabs already holds with these modifiers is refused here.
  for (const TGrab& held : grabs_) {
    if (held.modifiers != grab.modifiers) continue;
    for (const std::uint8_t keyCode : grab.keyCodes) {
      if (Contains(held.keyCodes, keyCode)) return TGrabResult::HeldByOurHotKey;
    }
  }
  const TGrabResult result = GrabKeys(grab);
  if (result == TGrabResult::Grabbed) grabs_.push_back(std::move(grab));
  return result;
}

bool XcbKeyGrabber::Ungrab(const TKeyCombination& combination) {
  const auto found = std::find_if(grabs_.begin(), grabs_.end(), [&](const TGrab& grab) {
    return grab.combination == combination;
  });
  if (found == grabs_.end()) return false;
  UngrabKeys(*found);
  grabs_.erase(found);
  return true;
}

void XcbKeyGrabber::Regrab() {
  for (TGrab& grab : grabs_) {
    grab.modifiers = ModifiersOf(grab.combination);
    grab.keyCodes = KeyCodesOf(grab.combination.keyCode);
    // A key that is gone, or that another client took meanwhile, stays registered but dead.
    if (GrabKeys(grab) != TGrabResult::Grabbed) grab.keyCodes.clear();
  }
}

void XcbKeyGrabber::FollowKeyboardMapping(xcb_mapping_notify_event_t* coreChange) {
  // The grabs name key codes: the old ones are let go before the keys are found again.
  for (const TGrab& grab : grabs_) UngrabKeys(grab);
  if (coreChange) {
    xcb_refresh_keyboard_mapping(keySymbols_.get(), coreChange);
  } else if (_XCBKeySymbols* fresh = xcb_key_symbols_alloc(connection_)) {
    keySymbols_.reset(fresh);
  }
  keysDown_.clear();
  ReadModifierMapping();
  Regrab();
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

void XcbKeyGrabber::ActivateWindow(QWidget& window) {
  if (!connection_ || roots_.empty()) return;
  // Only a window that exists on the server can be brought forward; asking for its id would
  // create one.
  const WId id = window.window()->internalWinId();
  if (!id) return;
  static const char kName[] = "_NET_ACTIVE_WINDOW";
  const XcbReply<xcb_intern_atom_reply_t> atom(xcb_intern_atom_reply(
      connection_, xcb_intern_atom(connection_, 0, sizeof kName - 1, kName), nullptr));
  if (!atom) return;
  xcb_client_message_event_t message{};
  message.response_type = XCB_CLIENT_MESSAGE;
  message.format = 32;
  message.window = static_cast<xcb_window_t>(id);
  message.type = atom->atom;
  message.data.data32[0] = 1;  // asked by an application, at the time of the user's press
  message.data.data32[1] = lastPressTime_;
  xcb_send_event(connection_, 0, roots_.front(),
                 XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                 reinterpret_cast<const char*>(&message));
  xcb_flush(connection_);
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
      std::uint16_t state = press->state & kModifierBits;
      for (const std::uint16_t mask : lockMasks_) state = static_cast<std::uint16_t>(state & ~mask);
      for (const TGrab& grab : grabs_) {
        if (grab.modifiers != state || !Contains(grab.keyCodes, press->detail)) continue;
        // A held combination is one press: holding it must not take a capture per repeat.
        if (IsRepeat(press->detail, press->time)) return true;
        lastPressTime_ = press->time;
        // Handled from the event loop, not inside Qt's event reading: the handler may open a
        // modal box, whose loop reads events again.
        QMetaObject::invokeMethod(
            this, [this, combination = grab.combination] { Deliver(combination); },
            Qt::QueuedConnection);
        return true;
      }
      return false;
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
