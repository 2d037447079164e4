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
wait_for 10 icon_shows red || fail "the left button did not pause"
xdotool key ctrl+alt+a
sleep 1.5  # the time a capture would have taken to appear
has_count 1 || fail "a hotkey captured while paused"
sleep 0.7  # a second click within the double-click time is a double click
xdotool mousemove "$x" "$y" click 1
wait_for 10 icon_lacks red || fail "the left button did not resume"
xdotool key ctrl+alt+a
wait_for 10 has_count 2 || fail "the hotkey did not come back after resuming"

# The modification time of each capture in milliseconds, oldest first.
capture_times() { find "$shots" -name '*.bmp' -printf '%T@\n' | sort -n | awk '{ printf "%.0f\n", $1 * 1000 }'; }

echo "the delay key gives one file about three seconds later"
start=$(date +%s%3N)
xdotool key ctrl+alt+d
wait_for 15 has_count 3 || fail "the delay key gave no file"
elapsed=$(($(capture_times | tail -n 1) - start))
echo "  after $elapsed ms"
# A busy machine may deliver the press and the tick late, never early.
[ "$elapsed" -gt 2400 ] && [ "$elapsed" -lt 10000 ] || fail "the delayed capture came after $elapsed ms"
sleep 4  # a second tick would have come by now
has_count 3 || fail "the delay key captured more than once"

echo "continuous capture takes a file about every three seconds until it is switched off"
xdotool key ctrl+alt+s
wait_for 30 has_count 6 || fail "continuous capture took $(($(count) - 3)) files in 30 s"
xdotool key ctrl+alt+s
intervals=$(capture_times | tail -n 3 | awk 'NR > 1 { printf "%.0f ", $1 - last } { last = $1 }')
echo "  between captures: $intervals ms"
for interval in $intervals; do
  [ "$interval" -gt 2400 ] && [ "$interval" -lt 6000 ] || fail "continuous capture took files $intervals ms apart"
done
stopped=$(count)
sleep 4  # a tick would have come by now
# The key may have come while a capture was being written: that one still counts.
[ "$(count)" -le $((stopped + 1)) ] || fail "continuous capture went on after its key"
kill -TERM "$program"
wait "$program"
echo PASS
