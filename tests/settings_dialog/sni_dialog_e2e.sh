#!/usr/bin/env bash
# The settings dialog where a StatusNotifier host draws the tray menu, so that 設定 and 終了 can
# be chosen while the dialog is open: 設定 brings the open dialog forward, even minimised, and
# 終了 closes it as 閉じる does (what it holds is not applied), then ends the program. The host
# is gtk-sni-tray on a session bus of this test's own.
set -euo pipefail
. "$TEMIRIO_SOURCE_DIR/tests/support/desktop.sh"
. "$TEMIRIO_SOURCE_DIR/tests/settings_dialog/dialog_desktop.sh"
make_app_folder
settings=$app/temirio.ini
. "$TEMIRIO_SOURCE_DIR/tests/support/status_notifier.sh"
start_private_bus
start_watcher
start_host
printf '[HotKey]\r\nDeskCapt=Ctrl+Alt+A\r\n[Operate]\r\nMouse=1\r\n' >"$settings"

# Chooses an item of the menu the host draws on the right button: 設定, 終了, separator, ヘルプ.
choose_in_host_menu() {
  press_host_icon 3
  wait_for 10 host_menu_open || fail "the right button did not open the host's menu"
  wait_for 10 keyboard_grabbed || fail "the host's menu did not take the keyboard"
  xdotool key "$@" Return
}

LSAN_OPTIONS="${LSAN_OPTIONS:-}:fast_unwind_on_malloc=0" "$exe" 2>"$app/stderr" &
program=$!
wait_for 20 tip_is "Temirio(実行中)" || fail "the icon did not register with the host"
wait_for 10 host_draws_icon || fail "the host did not draw the icon"

echo "設定 opens the dialog, which takes the keys typed at once"
choose_in_host_menu Down
wait_for 10 has_window_named 設定 || fail "設定 did not open the dialog"
dialog=$(window_named 設定)
wait_for 10 dialog_active || fail "the dialog did not become active"
xdotool key ctrl+alt+k  # into hotkey 1's edit, never applied

echo "設定 again brings the open dialog forward instead of opening another"
cover_dialog
choose_in_host_menu Down
wait_for 10 dialog_active || fail "設定 did not bring the open dialog forward"
sleep 1  # a second dialog would have been shown by now
[ "$(dialog_count)" -eq 1 ] || fail "設定 opened a second dialog"

echo "minimised, 設定 shows it again"
xdotool windowminimize "$dialog"
wait_for 10 dialog_minimised || fail "the dialog could not be minimised"
choose_in_host_menu Down
wait_for 10 dialog_shown || fail "設定 did not restore the minimised dialog"
wait_for 10 dialog_active || fail "the restored dialog is not active"

echo "and so does the left button, which otherwise pauses"
cover_dialog
press_host_icon 1
wait_for 10 dialog_active || fail "the left button did not bring the dialog forward"
tip_is "Temirio(実行中)" || fail "the left button paused while the dialog was open"

echo "終了 with the dialog open closes it as 閉じる does, then ends"
choose_in_host_menu Down Down
wait_for 15 ended "$program" || fail "終了 did not end the program"
wait "$program" || fail "the program ended with $?"
grep -q '^DeskCapt=Ctrl+Alt+A' "$settings" || fail "the settings file lost the stored hotkey: $(cat "$settings")"
grep -q 'Ctrl+Alt+K' "$settings" && fail "終了 applied what the dialog held"
no_window_named 設定 || fail "the dialog outlived the program"
echo PASS
