# Shell helpers for the end-to-end tests that drive Temirio on a virtual desktop with xdotool.
# Source it from a test script running under tools/desktop.

fail() { echo "FAIL: $*" >&2; exit 1; }

# wait_for SECONDS COMMAND...: retries COMMAND until it succeeds or the time is up.
wait_for() {
  local seconds=$1
  shift
  local deadline=$((SECONDS + seconds))
  until "$@" >/dev/null 2>&1; do
    [ $SECONDS -lt $deadline ] || return 1
    sleep 0.1
  done
}

# A copy of the program in a folder of its own, so that its settings file is that folder's, with
# an empty folder for its captures. Sets $app (the folder), $exe and $shots. At the script's end
# whatever it started is stopped and the folder removed; a script that needs more cleaning sets
# its own trap, which replaces this one.
make_app_folder() {
  app=$(mktemp -d)
  cp "$TEMIRIO_BINARY" "$app/temirio"
  cp "$(dirname "$TEMIRIO_BINARY")/temirio.html" "$app/" 2>/dev/null || true
  exe=$app/temirio
  shots=$app/shots
  mkdir "$shots"
  trap 'kill $(jobs -p) 2>/dev/null || true; wait; rm -rf "$app"' EXIT
}

# Whether the process has ended.
ended() { ! kill -0 "$1" 2>/dev/null; }

# The visible top-level window with exactly this title.
window_named() { xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1; }
has_window_named() { [ -n "$(window_named "$1")" ]; }
no_window_named() { ! has_window_named "$1"; }

# Dismisses the box with this caption by pressing Return in it.
dismiss_box() {
  local window
  wait_for 15 has_window_named "$1" || fail "no box \"$1\""
  window=$(window_named "$1")
  xdotool windowactivate --sync "$window" key Return
  wait_for 10 no_window_named "$1" || fail "box \"$1\" stays"
}

# The line of our icon window in the tree of the tray's panel, empty while none is embedded.
tray_icon_line() {
  local panel
  panel=$(xwininfo -root -tree | grep -E '\("panel" "trayer"\)' | awk '{ print $1 }' | head -n 1)
  [ -n "$panel" ] || return 0
  xwininfo -tree -id "$panel" | grep -E '\("temirio" "Temirio"\)' | head -n 1
}

# The id of our icon window in the notification area.
tray_icon_window() { tray_icon_line | awk '{ print $1 }'; }

# The absolute centre "X Y" of our icon in the notification area, empty while none is embedded.
tray_icon_centre() {
  tray_icon_line |
    sed -E 's/.* ([0-9]+)x([0-9]+)\+-?[0-9]+\+-?[0-9]+ +\+(-?[0-9]+)\+(-?[0-9]+).*/\1 \2 \3 \4/' |
    awk '{ print int($3 + $1 / 2), int($4 + $2 / 2) }'
}
icon_embedded() { [ -n "$(tray_icon_centre)" ]; }

# Whether our popup menu is open: a top-level window of ours on the root other than Qt's 1x1 ones.
tray_menu_open() {
  xwininfo -root -tree | grep -E '^ {5}0x[0-9a-f]+ .*\("temirio" "Temirio"\)' | grep -qv ' 1x1+'
}

# Whether a menu (or any other client) holds the keyboard, so that keys typed now go into it.
keyboard_grabbed() { "$TEMIRIO_KEYBOARD_GRABBED"; }

# Counts the pixels of a colour (ImageMagick name) in a 32x32 square around the icon's centre.
icon_pixels() {
  local x y
  read -r x y < <(tray_icon_centre)
  import -window root -crop "32x32+$((x - 16))+$((y - 16))" +repage txt:- 2>/dev/null |
    grep -ci "$1" || true
}

# icon_shows COLOUR: some of the icon is this colour (over 20 pixels); icon_lacks COLOUR: none of it.
icon_shows() { [ "$(icon_pixels "$1")" -gt 20 ]; }
icon_lacks() { [ "$(icon_pixels "$1")" -eq 0 ]; }
