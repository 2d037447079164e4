/*
 * Makes hot keys work by adding bindings to the running sway, which then starts a D-Bus call to
 * this program. Grab checks the keys against our own bindings and sway's configuration before it
 * binds them; Ungrab and the destructor take them back. A reload drops such bindings, so an event
 * connection watches for it and runs the remembered commands again. A combination enters bound_
 * only once all its commands have succeeded.
 */
#include "SwayKeyBinder.h"

#include "Exception.h"
#include "I3Ipc.h"
#include "SwayIpc.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>

namespace temirio {

namespace {

const QString kCannotBind = QStringLiteral("sway にキーを割り当てられません");

bool SharesKey(const std::vector<TSwayCombination>& one, const std::vector<TSwayCombination>& other) {
  return std::any_of(one.begin(), one.end(), [&](const TSwayCombination& key) {
    return std::find(other.begin(), other.end(), key) != other.end();
  });
}

}  // namespace

SwayKeyBinder::SwayKeyBinder(QString swaySocket) : socket_(std::move(swaySocket)) {}

SwayKeyBinder::~SwayKeyBinder() {
  for (const TBinding& binding : bound_) Unbind(binding);
}

TGrabResult SwayKeyBinder::Grab(const TKeyCombination& combination, const TKeyAction& action) {
  TBinding binding{combination, SwayCombinationsOf(combination), {}};
  if (binding.keys.empty()) return TGrabResult::NoSuchKey;
  // A key may stand for several key symbols; one shared symbol is enough to refuse the whole
  // combination.
  for (const TBinding& held : bound_) {
    if (SharesKey(held.keys, binding.keys)) return TGrabResult::HeldByOurHotKey;
  }
  std::vector<QString>& commands = binding.commands;
  for (const TSwayCombination& key : binding.keys) {
    commands.push_back(SwayBindCommand(key, action.hotKey));
  }
  try {
    const QByteArray config = SwayRequest(kCannotBind, socket_, kI3IpcGetConfig);
    if (SharesKey(SwayConfigBindings(config), binding.keys)) return TGrabResult::HeldByOtherProgram;
    // Watching starts before the first command, so a reload during the binding is not missed. When
    // the subscription fails, nothing has been bound yet.
    WatchReloads();
    for (std::size_t done = 0; done < commands.size(); ++done) {
      try {
        RunCommand(commands[done]);
      } catch (const Exception&) {
        // All or nothing: if the second of two commands fails, done is 1 and keys[0] alone is
        // unbound. Unbind lets no exception out, so the rethrow passes on the failure of the
        // command.
        Unbind({combination, {binding.keys.begin(), binding.keys.begin() + static_cast<long>(done)}, {}});
        throw;
      }
    }
  } catch (const Exception& error) {
    return Refused(error.Message());
  }
  bound_.push_back(std::move(binding));
  return TGrabResult::Grabbed;
}

QString SwayKeyBinder::NotPossibleReason() const { return reason_; }

bool SwayKeyBinder::Ungrab(const TKeyCombination& combination) {
  const auto found = std::find_if(bound_.begin(), bound_.end(), [&](const TBinding& binding) {
    return binding.combination == combination;
  });
  if (found == bound_.end()) return false;
  // A copy, since erase invalidates the iterator and Unbind still needs the keys.
  const TBinding binding = *found;
  bound_.erase(found);
  Unbind(binding);
  return true;
}

void SwayKeyBinder::WatchReloads() {
  // The pointer stays empty when the subscription throws, so the next Grab tries again.
  if (reloads_) return;
  reloads_ = std::make_unique<SwayEvents>(
      kCannotBind, socket_, QByteArrayLiteral("[\"workspace\"]"),
      [this](std::uint32_t type, const QByteArray& payload) {
        if (type != kI3IpcWorkspaceEvent) return;
        if (QJsonDocument::fromJson(payload).object().value(u"change").toString() == u"reload") {
          BindAgain();
        }
      });
}

// What the configuration read again binds now is left to it.
void SwayKeyBinder::BindAgain() const {
  std::vector<TSwayCombination> configured;
  try {
    configured = SwayConfigBindings(SwayRequest(kCannotBind, socket_, kI3IpcGetConfig));
  } catch (const Exception&) {
    // Without the configuration there is no telling which keys it claims, so none are bound again
    // here.
    return;
  }
  for (const TBinding& binding : bound_) {
    // commands[i] was built from keys[i], so both lists must keep the same order and length.
    for (std::size_t i = 0; i < binding.keys.size(); ++i) {
      if (std::find(configured.begin(), configured.end(), binding.keys[i]) != configured.end()) continue;
      try {
        RunCommand(binding.commands[i]);
      } catch (const Exception&) {
      }
    }
  }
}

TGrabResult SwayKeyBinder::Refused(QString reason) {
  reason_ = std::move(reason);
  return TGrabResult::NotPossibleHere;
}

void SwayKeyBinder::RunCommand(const QString& command) const {
  // Failure comes in two ways: SwayRequest throws when sway gives no reply, and a reply can itself
  // report a refused command.
  const QString error =
      SwayCommandError(SwayRequest(kCannotBind, socket_, kI3IpcRunCommand, command.toUtf8()));
  if (!error.isEmpty()) throw Exception(QStringLiteral("%1 (%2)").arg(kCannotBind, error));
}

// A binding that is gone already (sway ended, or read its configuration again) is no failure.
void SwayKeyBinder::Unbind(const TBinding& binding) const noexcept {
  for (const TSwayCombination& key : binding.keys) {
    try {
      RunCommand(SwayUnbindCommand(key));
    } catch (const Exception&) {
    }
  }
}

}  // namespace temirio
