#include "ControlService.h"

#include "Desktop.h"
#include "ErrorDisplay.h"
#include "Exception.h"
#include "SettingsDialog.h"
#include "main.h"

#include <exception>
#include <new>

namespace temirio {

namespace {

TControlAnswer Refused(TControlResult result, const QString& text) { return {result, text, {}}; }

const QString kEnding = QStringLiteral("Temirio は終了するところです");

}  // namespace

TControlService::TControlService(TCaptMain& main) : main_(main) {
  main_.OnPauseChanged = [this] {
    if (OnPausedChanged) OnPausedChanged(main_.Paused);
  };
}

TControlService::~TControlService() { main_.OnPauseChanged = nullptr; }

// The guard of the hotkey and the menu, split in two: the caller learns the box's text at once,
// and the box follows.
TControlAnswer TControlService::Guarded(const std::function<void()>& handler) {
  QString message;
  try {
    handler();
    return {};
  } catch (const Exception& error) {
    message = error.Message();
  } catch (const std::bad_alloc&) {
    message = QStringLiteral("メモリが不足しています");
  } catch (const std::exception& error) {
    message = QString::fromLocal8Bit(error.what());
  }
  IMessageBoxes& boxes = main_.Services().messages;
  return {TControlResult::Failed, ErrorBoxText(message),
          [&boxes, message] { ShowError(boxes, message); }};
}

TControlAnswer TControlService::Capture(int kind) {
  if (kind < 1 || kind > kHotKeyCount) {
    return Refused(
        TControlResult::BadArgument,
        QStringLiteral("撮影の種類 %1 はありません (1 から %2 まで)").arg(kind).arg(kHotKeyCount));
  }
  if (main_.Closed()) return Refused(TControlResult::Failed, kEnding);
  // Refused as its hotkey is refused, paused or not: no box, since nothing failed, and no other
  // kind instead.
  const QString refusal = main_.Services().screen.Refusal(CaptureKindOfHotKey(kind));
  if (!refusal.isEmpty()) return Refused(TControlResult::NotPossibleHere, refusal);
  if (main_.Paused) {
    return Refused(TControlResult::Paused, QStringLiteral("Temirio は一時停止中です"));
  }
  return Guarded([&] { main_.HookHotKey1HotKey(&main_.HookHotKey1, kind); });
}

// While the settings dialog is open a click on the icon does not pause either: the dialog
// registers hotkeys, which a pause would have dropped.
TControlAnswer TControlService::SetPaused(bool paused) {
  if (main_.Closed()) return Refused(TControlResult::Failed, kEnding);
  if (paused == main_.Paused) return {};
  if (CaptProp != nullptr) {
    return Refused(TControlResult::Failed,
                   paused ? QStringLiteral("設定画面が開いている間は一時停止できません")
                          : QStringLiteral("設定画面が開いている間は再開できません"));
  }
  return Guarded([&] { main_.TogglePause(); });
}

bool TControlService::Paused() const { return main_.Paused; }

// The dialog runs modally, so it opens after the answer. Whether one is open is asked then: two
// calls in a row open one dialog, and the second brings it forward.
TControlAnswer TControlService::ShowSettings() {
  if (main_.Closed()) return Refused(TControlResult::Failed, kEnding);
  TCaptMain& main = main_;
  return {TControlResult::Done, {}, [&main] {
            // An open dialog is brought forward by the menu item itself.
            if (!main.Closed()) RunGuarded(main.Services().messages, [&main] { main.N1Click(); });
          }};
}

// The program ends after the answer has gone out; a program already ending answers the same.
TControlAnswer TControlService::Quit() {
  TCaptMain& main = main_;
  return {TControlResult::Done, {}, [&main] { main.Exit1Click(); }};
}

}  // namespace temirio
