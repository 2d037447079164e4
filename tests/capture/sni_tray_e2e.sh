#!/usr/bin/env bash
# The tray icon on a StatusNotifier host, a notification area that speaks D-Bus and draws the
# icon's menu itself on the right button: both values of Mouse, each button pressed as a user
# would. The host is gtk-sni-tray on a session bus of this test's own.
set -euo pipefail
. "$TEMIRIO_SOURCE_DIR/tests/support/desktop.sh"
make_app_folder
settings=$app/temirio.ini
bus=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null || true; wait; rm -rf "$app" "$bus"' EXIT

# The desktop's bus address leads nowhere on purpose; this test's programs use its own bus.
dbus-daemon --session --nofork --nopidfile --address="unix:path=$bus/socket" >"$bus/log" 2>&1 &
export DBUS_SESSION_BUS_ADDRESS=unix:path=$bus/socket
# GTK would start the accessibility bus on it, which the test has no use for.
export NO_AT_BRIDGE=1

bus_has() {
  dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.NameHasOwner "string:$1" 2>/dev/null | grep -q 'boolean true'
}
watcher_property() {
  dbus-send --session --print-reply --dest=org.kde.StatusNotifierWatcher /StatusNotifierWatcher \
    org.freedesktop.DBus.Properties.Get string:org.kde.StatusNotifierWatcher "string:$1" 2>/dev/null
}
host_registered() { watcher_property IsStatusNotifierHostRegistered | grep -q 'boolean true'; }
# The bus name of the one item registered with the watcher: ours.
item_name() { watcher_property RegisteredStatusNotifierItems | grep -o '"[^"]*"' | tr -d '"' | head -n 1; }
# The tip that the host shows, as the item reports it.
tip_is() {
  local name
  name=$(item_name)
  [ -n "$name" ] || return 1
  dbus-send --session --print-reply --dest="${name%%/*}" /StatusNotifierItem \
    org.freedesktop.DBus.Properties.Get string:org.kde.StatusNotifierItem string:ToolTip 2>/dev/null |
    grep -qF "\"$1\""
}
# The watcher must own its name before the host starts, or the host gives up.
wait_for 10 bus_has org.freedesktop.DBus || fail "the session bus did not come up"
status-notifier-watcher >/dev/null 2>&1 &
wait_for 10 bus_has org.kde.StatusNotifierWatcher || fail "no StatusNotifier watcher"
gtk-sni-tray-standalone --bottom --beginning --size 32 >/dev/null 2>&1 &
wait_for 10 host_registered || fail "the StatusNotifier host did not register"

# The host's bar runs along the bottom edge and puts the first icon at its start.
screen_height=$(xwininfo -root | awk '/Height:/ { print $2 }')
x=16
y=$((screen_height - 16))
press() { sleep 0.7; xdotool mousemove "$x" "$y" click "$1"; }  # apart, so never a double click

# A visible window of the host's other than its bar: the menu it draws.
host_menu_open() {
  local window height
  for window in $(xdotool search --onlyvisible --classname gtk-sni-tray-standalone 2>/dev/null); do
    height=$(xwininfo -id "$window" | awk '/Height:/ { print $2 }')
    [ "$height" -gt 40 ] && return 0
  done
  return 1
}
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
  sleep 1  # the host draws the icon once it has fetched the picture
}
# Chooses "終了" in the menu the host draws: 設定, 終了, separator, ヘルプ.
exit_through_host_menu() {
  wait_for 10 host_menu_open || fail "the right button did not open the host's menu"
  sleep $((started + 7 - SECONDS > 0 ? started + 7 - SECONDS : 0))
  grep -F "通知領域が見つかりません" "$app/stderr" && fail "a missing tray was reported although a host is there"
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
