#!/usr/bin/env bash
# Hotkeys on sway: the program binds its keys as sway key bindings that call its Capture on the
# session bus with dbus-send, which does not wait for the answer; a key typed on sway's keyboard (wtype)
# makes the capture file, a key that sway's configuration binds already is left to it, and the
# program's bindings are gone once it has ended. Runs under tools/desktop: the program's windows
# are on that X server (as on XWayland); it and sway run as the session's user, with a session bus
# of their own.
set -euo pipefail
support=$TEMIRIO_SOURCE_DIR/tests/support
source "$support/desktop.sh"
source "$support/sway_session.sh"

sway_session_bus=1
# A portal that the bus starts finds no GlobalShortcuts back end, whatever this machine has.
no_portals=$(mktemp -d)
chmod 755 "$no_portals"
trap 'kill $(jobs -p) 2>/dev/null || true; wait; sway_session_stop; rm -rf "$no_portals"' EXIT
sway_extra_env=(XDG_DESKTOP_PORTAL_DIR="$no_portals")
# A binding of the user's own, which the program must leave alone.
marker_name=config-binding-ran
sway_extra_config="bindsym Ctrl+Mod1+h exec touch \$HOME/$marker_name"
sway_session_start
home=$sway_dir/home
app=$sway_dir/work/app
shots=$sway_dir/work/shots
mkdir -p "$app" "$shots"
cp "$TEMIRIO_BINARY" "$app/temirio"
# No printing: the machine has no printer, and the capture would end in an error box.
printf '[HotKey]\r\nDeskCapt=Ctrl+Alt+A\r\nActiveWindow=Ctrl+Alt+H\r\n[Prop]\r\nSavePath=%s\r\nPrint=0\r\n' \
  "$shots" >"$app/temirio.ini"
chown -R "$sway_user:$sway_group" "$sway_dir/work"

# Whether the program serves its commands. In a Wayland session it takes its bus name at once,
# to be the session's one instance, but exports the service only once it has started, its
# hotkeys bound.
program_serves() {
  as_sway_user dbus-send --session --print-reply --dest=io.github.temirio.Temirio \
    /io/github/temirio/Temirio org.freedesktop.DBus.Properties.Get \
    string:io.github.temirio.Temirio string:Paused | grep -q boolean
}
# Whether sway still has a binding for these keys; asking removes it.
sway_binds() { as_sway_user swaymsg -q unbindsym "$1" 2>/dev/null; }
shot_count() { find "$shots" -name '*.bmp' | wc -l; }
has_shots() { [ "$(shot_count)" -eq "$1" ]; }

echo "the program binds its keys in sway; Ctrl+Alt+A typed on sway's keyboard captures"
start_as_sway_user DISPLAY="$DISPLAY" QT_QPA_PLATFORM=xcb "$app/temirio" 2>"$sway_dir/stderr"
program=$started_pid
wait_for 60 program_serves || fail "the program did not start: $(cat "$sway_dir/stderr")"
grep -q '登録できません' "$sway_dir/stderr" && fail "a hotkey was refused: $(cat "$sway_dir/stderr")"
as_sway_user wtype -M ctrl -M alt a -m alt -m ctrl
wait_for 60 has_shots 1 || fail "no capture file after the key: $(cat "$sway_dir/stderr")
$(grep -i -E 'binding|exec' "$sway_dir/sway.log" | tail -n 5)"
# An answer that finds its caller gone is no fault of the service's.
grep -i 'dbus' "$sway_dir/stderr" && fail "the program complained of the key's call"

echo "sway reads its configuration again, which drops the bindings: the program makes them again"
as_sway_user swaymsg reload >/dev/null
# The program hears of the reload from sway's events; until then the key does nothing.
press_until_shots() {
  [ "$(shot_count)" -ge "$1" ] && return 0
  as_sway_user wtype -M ctrl -M alt a -m alt -m ctrl
  wait_for 2 has_at_least_shots "$1"
}
has_at_least_shots() { [ "$(shot_count)" -ge "$1" ]; }
wait_for 60 press_until_shots 2 || fail "no capture file after the reload: $(cat "$sway_dir/stderr")"

echo "a key sway's configuration binds stays the configuration's"
as_sway_user wtype -M ctrl -M alt h -m alt -m ctrl
wait_for 30 test -e "$home/$marker_name" || fail "the configuration's binding did not run"

echo "once the program has ended, its bindings are gone and sway's own stays"
kill -TERM "$program"
wait "$program" || fail "the program ended with $?: $(cat "$sway_dir/stderr")"
sway_binds Ctrl+Mod1+a && fail "Ctrl+Alt+A is still bound in sway"
sway_binds Ctrl+Mod1+h || fail "the configuration's Ctrl+Alt+H binding was taken away"
echo PASS
