# Shell helpers for the tests on a StatusNotifier host: a session bus of the test's own, the
# watcher and the host (gtk-sni-tray). Source after tests/support/desktop.sh and make_app_folder;
# replaces make_app_folder's trap.

# Starts the test's own bus; the desktop's bus address leads nowhere on purpose.
start_private_bus() {
  bus=$(mktemp -d)
  trap 'kill $(jobs -p) 2>/dev/null || true; wait; rm -rf "$app" "$bus"' EXIT
  dbus-daemon --session --nofork --nopidfile --address="unix:path=$bus/socket" >"$bus/log" 2>&1 &
  export DBUS_SESSION_BUS_ADDRESS=unix:path=$bus/socket
  # GTK would start the accessibility bus on it, which the test has no use for.
  export NO_AT_BRIDGE=1
  wait_for 10 bus_has org.freedesktop.DBus || fail "the session bus did not come up"
}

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

# The watcher ($watcher_pid), which must own its name before the host starts, or the host gives up.
start_watcher() {
  status-notifier-watcher >/dev/null 2>&1 &
  watcher_pid=$!
  wait_for 10 bus_has org.kde.StatusNotifierWatcher || fail "no StatusNotifier watcher"
}
# The host ($host_pid): a bar along the bottom edge that puts the first icon at its start, (16, height - 16).
start_host() {
  gtk-sni-tray-standalone --bottom --beginning --size 32 >/dev/null 2>&1 &
  host_pid=$!
  wait_for 10 host_registered || fail "the StatusNotifier host did not register"
  local screen_height
  screen_height=$(xwininfo -root | awk '/Height:/ { print $2 }')
  host_icon_x=16
  host_icon_y=$((screen_height - 16))
}
# Presses a mouse button over our icon on the host's bar; apart, so never a double click.
press_host_icon() { sleep 0.7; xdotool mousemove "$host_icon_x" "$host_icon_y" click "$1"; }

# The host's bar shows a picture where the first icon goes: more than its background's colour.
host_draws_icon() {
  [ "$(import -window root -crop "16x16+$((host_icon_x - 8))+$((host_icon_y - 8))" +repage -format %k info: 2>/dev/null)" -gt 2 ]
}

# A visible window of the host's other than its bar: the menu it draws.
host_menu_open() {
  local window height
  for window in $(xdotool search --onlyvisible --classname gtk-sni-tray-standalone 2>/dev/null); do
    height=$(xwininfo -id "$window" | awk '/Height:/ { print $2 }')
    [ "$height" -gt 40 ] && return 0
  done
  return 1
}
