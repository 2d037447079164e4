#!/usr/bin/env bash
# The tray icon on a StatusNotifier host, a notification area that speaks D-Bus and draws the
# icon's menu itself on the right button: both values of Mouse, each button pressed as a user
# would. The host is gtk-sni-tray on a session bus of this test's own.
set -euo pipefail
. "$TEMIRIO_SOURCE_DIR/tests/support/desktop.sh"
make_app_folder
settings=$app/temirio.ini
. "$TEMIRIO_SOURCE_DIR/tests/support/status_notifier.sh"
start_private_bus
start_watcher
start_host
press() { press_host_icon "$1"; }

our_menu_open() { [ -n "$(xdotool search --onlyvisible --classname temirio 2>/dev/null)" ]; }
our_menu_closed() { ! our_menu_open; }

# Starts the program with this Mouse value and waits for its icon on the host.
start() {
  printf '[Operate]\r\nMouse=%s\r\n' "$1" >"$settings"
  started=$SECONDS
  # Under the sanitizers, Qt D-Bus's cache of meta-objects outlives the program: whole allocation
  # stacks let the one suppression for it match its function rather than all of Qt D-Bus.
  LSAN_OPTIONS="${LSAN_OPTIONS:-}:fast_unwind_on_malloc=0" "$exe" 2>"$app/stderr" &
  program=$!
  wait_for 20 tip_is "Temirio(実行中)" || fail "the icon did not register with the host"
  icon_embedded && fail "the icon went to the XEmbed tray although a StatusNotifier host is there"
  # The host draws the icon once it has fetched the picture.
  wait_for 10 host_draws_icon || fail "the host did not draw the icon"
}
# Chooses "終了" in the menu the host draws: 設定, 終了, separator, ヘルプ.
exit_through_host_menu() {
  wait_for 10 host_menu_open || fail "the right button did not open the host's menu"
  sleep $((started + 7 - SECONDS > 0 ? started + 7 - SECONDS : 0))
  grep -F "通知領域が見つかりません" "$app/stderr" && fail "a missing tray was reported although a host is there"
  wait_for 10 keyboard_grabbed || fail "the host's menu did not take the keyboard"
  xdotool key Down Down Return
  wait_for 15 ended "$program" || fail "終了 in the host's menu did not end the program"
  wait "$program" || fail "the program ended with $?"
}

echo "Mouse=1: the left button pauses and resumes"
start 1
rm -f "$settings"
press 1
wait_for 10 tip_is "Temirio(停止中)" || fail "the left button did not pause"
test -f "$settings" || fail "pausing did not write the settings file"
press 1
wait_for 10 tip_is "Temirio(実行中)" || fail "the left button did not resume"

echo "Mouse=1: the middle button opens the menu as the right one does under XEmbed"
press 2
wait_for 10 our_menu_open || fail "the middle button opened no menu"
wait_for 10 keyboard_grabbed || fail "our menu did not take the keyboard"
xdotool key Escape
wait_for 5 our_menu_closed || fail "the menu stays"
tip_is "Temirio(実行中)" || fail "the middle button paused"

echo "Mouse=1: the right button opens the host's menu, whose 終了 ends the program"
press 3
exit_through_host_menu
grep -q '^Mouse=1' "$settings" || fail "終了 did not write the settings file"

echo "Mouse=0: the left button opens the menu"
start 0
press 1
wait_for 10 our_menu_open || fail "the left button opened no menu"
wait_for 10 keyboard_grabbed || fail "our menu did not take the keyboard"
xdotool key Escape
wait_for 5 our_menu_closed || fail "the menu stays"
tip_is "Temirio(実行中)" || fail "the left button paused"

echo "Mouse=0: the middle button pauses and resumes"
press 2
wait_for 10 tip_is "Temirio(停止中)" || fail "the middle button did not pause"
press 2
wait_for 10 tip_is "Temirio(実行中)" || fail "the middle button did not resume"

echo "Mouse=0: the right button opens the host's menu"
press 3
exit_through_host_menu
echo PASS
