#!/usr/bin/env bash
# An installed copy, run by an ordinary user over a prefix owned by root: the settings file goes
# to the user's config folder (made on the first write) and captures without a folder go to the
# user's pictures folder (made when missing), wherever the program was started from.
set -euo pipefail
. "$TEMIRIO_SOURCE_DIR/tests/support/desktop.sh"
if [ "$(id -u)" -ne 0 ]; then
  echo "SKIPPED: installing over a root-owned prefix and switching users needs root"
  exit 0
fi
prefix=$(mktemp -d)
home=$(mktemp -d)
runtime=$(mktemp -d)
trap 'kill -KILL $(jobs -p) 2>/dev/null || true; wait; rm -rf "$prefix" "$home" "$runtime"' EXIT
chmod 755 "$prefix"
cmake --install "$(dirname "$TEMIRIO_BINARY")" --prefix "$prefix" >/dev/null
chown nobody:nogroup "$home" "$runtime"
chmod 700 "$runtime"
settings=$home/.config/temirio/temirio.ini

# The installed program as the user "nobody" would start it, from the root folder.
start_as_user() {
  (cd / && exec setpriv --reuid=nobody --regid=nogroup --clear-groups \
    env -i HOME="$home" DISPLAY="$DISPLAY" PATH=/usr/bin:/bin XDG_RUNTIME_DIR="$runtime" \
    DBUS_SESSION_BUS_ADDRESS="$DBUS_SESSION_BUS_ADDRESS" "$prefix/bin/temirio") &
  program=$!
}

echo "a first start welcomes the user; pausing writes the settings into the config folder"
start_as_user
dismiss_box Temirio
wait_for 15 icon_embedded || fail "the icon did not appear in the tray"
read -r x y < <(tray_icon_centre)
xdotool mousemove "$x" "$y" click 3
wait_for 10 test -f "$settings" || fail "pausing wrote no $settings"
[ "$(stat -c %U "$settings")" = nobody ] || fail "the settings file is not the user's"
sleep 1
has_window_named Temirio && fail "a box appeared at the pause (a refused write?)"
[ "$(ls "$prefix/bin")" = temirio ] || fail "something was written beside the installed program"
kill -TERM "$program"
wait_for 15 ended "$program" || fail "the program did not end"

echo "an empty save folder means the pictures folder"
cat >"$settings" <<INI
[HotKey]
DeskCapt=Ctrl+Alt+A
[Prop]
SaveType=BMP
SaveFileName=shot
SavePath=
Print=0
ICON=0
[Operate]
Mouse=1
INI
start_as_user
wait_for 15 icon_embedded || fail "the icon did not appear at the second start"
xdotool key ctrl+alt+a
wait_for 10 test -f "$home/Pictures/shot1.bmp" || fail "no capture in the pictures folder"
[ "$(stat -c %U "$home/Pictures/shot1.bmp")" = nobody ] || fail "the capture is not the user's"
kill -TERM "$program"
wait_for 15 ended "$program" || fail "the program did not end"
echo PASS
