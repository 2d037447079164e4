#!/usr/bin/env bash
# Hotkeys, pause, delayed and continuous capture in the real program, pressed as a user would.
set -euo pipefail
. "$TEMIRIO_SOURCE_DIR/tests/support/desktop.sh"
make_app_folder
cat >"$app/temirio.ini" <<INI
[HotKey]
DeskCapt=Ctrl+Alt+A
Delay=Ctrl+Alt+D
Sequence=Ctrl+Alt+S
[Prop]
SaveType=BMP
SaveFileName=shot
SavePath=$shots
DelayTime=2
Print=0
ICON=0
Color=4
[Operate]
Mouse=1
INI
count() { find "$shots" -name '*.bmp' | wc -l; }
has_count() { [ "$(count)" -eq "$1" ]; }

"$exe" &
program=$!
wait_for 15 icon_embedded || fail "no icon in the tray"

echo "a hotkey captures; while paused it does not"
xdotool key ctrl+alt+a
wait_for 10 has_count 1 || fail "Ctrl+Alt+A gave no file"
read -r x y < <(tray_icon_centre)
xdotool mousemove "$x" "$y" click 1
sleep 1
xdotool key ctrl+alt+a
sleep 1.5
has_count 1 || fail "a hotkey captured while paused"
xdotool mousemove "$x" "$y" click 1
sleep 1
xdotool key ctrl+alt+a
wait_for 10 has_count 2 || fail "the hotkey did not come back after resuming"

echo "the delay key gives one file about three seconds later"
start=$(date +%s%3N)
xdotool key ctrl+alt+d
wait_for 10 has_count 3 || fail "the delay key gave no file"
elapsed=$(($(date +%s%3N) - start))
echo "  after $elapsed ms"
[ "$elapsed" -gt 2400 ] && [ "$elapsed" -lt 4600 ] || fail "the delayed capture came after $elapsed ms"
sleep 4
has_count 3 || fail "the delay key captured more than once"

echo "continuous capture takes a file about every three seconds until it is switched off"
xdotool key ctrl+alt+s
sleep 10
taken=$(($(count) - 3))
xdotool key ctrl+alt+s
echo "  $taken captures in 10 s"
[ "$taken" -ge 2 ] && [ "$taken" -le 4 ] || fail "continuous capture took $taken files in 10 s"
stopped=$(count)
sleep 4
has_count "$stopped" || fail "continuous capture went on after its key"
kill -TERM "$program"
wait "$program"
echo PASS
