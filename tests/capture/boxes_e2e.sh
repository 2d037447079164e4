#!/usr/bin/env bash
# While one of the program's error boxes is open the program keeps working: its timers tick on
# (continuous capture captures again once its folder is back), clicks on the tray icon pause,
# resume and open the menu, and its hotkeys still act. A timed capture that fails again while
# the box is up opens no second box.
set -euo pipefail
. "$TEMIRIO_SOURCE_DIR/tests/support/desktop.sh"
make_app_folder
settings=$app/temirio.ini
cat >"$settings" <<INI
[HotKey]
Sequence=Ctrl+Alt+S
[Prop]
SaveType=BMP
SaveFileName=shot
SavePath=$shots
DelayTime=1
Print=0
ICON=0
Color=4
[Operate]
Mouse=1
INI
count() { find "$shots" -name '*.bmp' | wc -l; }
has_count() { [ "$(count)" -ge "$1" ]; }
boxes() { xdotool search --onlyvisible --name '^Temirio$' 2>/dev/null | wc -l; }
# A popup of the program's own is up (the box has a frame; the icon, embedded, is left out).
menu_open() {
  local window icon
  icon=$(tray_icon_window)
  for window in $(xdotool search --onlyvisible --classname temirio 2>/dev/null); do
    [ -n "$icon" ] && [ $((window)) -eq $((icon)) ] && continue
    xwininfo -id "$window" | grep -q 'Override Redirect State: yes' && return 0
  done
  return 1
}
menu_closed() { ! menu_open; }

"$exe" &
program=$!
wait_for 15 icon_embedded || fail "no icon in the tray"
read -r x y < <(tray_icon_centre)

echo "continuous capture into a folder that was removed: one error box"
rmdir "$shots"
xdotool key ctrl+alt+s
wait_for 15 has_window_named Temirio || fail "no error box"
# Two more failures fall due in this time (one capture every two seconds).
sleep 4.5
[ "$(boxes)" -eq 1 ] || fail "$(boxes) boxes for one failing continuous capture"

echo "the timer ticks on while its box is open: captures come once the folder is back"
mkdir "$shots"
wait_for 15 has_count 2 || fail "continuous capture took $(count) captures while its box was open"
has_window_named Temirio || fail "the error box went away by itself"

echo "a click on the icon pauses while the box is open"
rm -f "$settings"
xdotool mousemove "$x" "$y" click 1
wait_for 10 test -f "$settings" || fail "the click on the icon did not pause (no settings written)"
red_pixels() { bash -c '. "$TEMIRIO_SOURCE_DIR/tests/support/desktop.sh"; icon_pixels red'; }
paused_icon() { [ "$(red_pixels)" -gt 20 ]; }
running_icon() { [ "$(red_pixels)" -lt 20 ]; }
wait_for 5 paused_icon || fail "the paused icon has no red prohibition sign"

echo "a right click opens the menu while the box is open"
menu_closed || fail "a menu is up before the right click"
xdotool mousemove "$x" "$y" click 3
wait_for 10 menu_open || fail "the right click on the icon opened no menu"
wait_for 10 keyboard_grabbed || fail "the menu did not take the keyboard"
xdotool key Escape
wait_for 10 menu_closed || fail "the menu did not close"

echo "another click resumes, and the continuous-capture key switches it off while the box is open"
sleep 0.7  # a second press within the double-click time is a double click, which does nothing
xdotool mousemove "$x" "$y" click 1
wait_for 5 running_icon || fail "the click did not resume"
xdotool key ctrl+alt+s
stopped() {
  local before
  before=$(count)
  sleep 2.5
  [ "$(count)" -eq "$before" ]
}
wait_for 20 stopped || fail "continuous capture did not stop"
has_window_named Temirio || fail "the error box went away by itself"

dismiss_box Temirio
kill -TERM "$program"
wait "$program" || fail "the program ended with $?"
echo PASS
