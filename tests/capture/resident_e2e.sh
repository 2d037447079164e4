#!/usr/bin/env bash
# The resident program as a user meets it: first start, second start, tray clicks, menu, ending.
set -euo pipefail
. "$TEMIRIO_SOURCE_DIR/tests/support/desktop.sh"
make_app_folder
settings=$app/temirio.ini

echo "first start without a settings file: the welcome box comes before the icon"
"$exe" &
first=$!
wait_for 15 has_window_named Temirio || fail "no welcome box"
icon_embedded && fail "the icon is there before the welcome box was dismissed"
dismiss_box Temirio
wait_for 15 icon_embedded || fail "the icon did not appear in the tray"
[ "$(icon_pixels yellow)" -eq 0 ] || fail "the running icon shows yellow"

echo "a second start shows Thanks and ends with 0; the first keeps running"
"$exe" &
second=$!
dismiss_box Thanks
wait "$second" || fail "the second instance ended with $?"
kill -0 "$first" || fail "the first instance ended"
icon_embedded || fail "the first instance lost its icon"

echo "Mouse is 0 on a first start: the right button pauses and resumes"
read -r x y < <(tray_icon_centre)
xdotool mousemove "$x" "$y" click 3
wait_for 10 test -f "$settings" || fail "pausing did not write the settings file"
wait_for 10 icon_shows red || fail "the paused icon has no red prohibition sign"
sleep 0.7  # a second press within the double-click time is a double click, which does nothing
xdotool mousemove "$x" "$y" click 3
wait_for 10 icon_lacks red || fail "resuming did not bring the running icon back"

echo "the middle button does nothing in an XEmbed tray"
rm -f "$settings"
sleep 0.7
xdotool mousemove "$x" "$y" click 2
sleep 1
test -f "$settings" && fail "the middle button paused"
tray_menu_open && fail "the middle button opened the menu"

echo "the left button opens the menu at the cursor; 終了 writes the settings and ends"
sleep 0.7
xdotool mousemove "$x" "$y" click 1
wait_for 10 tray_menu_open || fail "no menu opened"
# Near the screen's corner the menu is moved to fit, so the cursor is at one of its corners.
read -r mw mh mx my < <(xwininfo -root -tree | grep -E '^ {5}0x[0-9a-f]+ .*\("temirio" "Temirio"\)' |
  grep -v ' 1x1+' | head -n 1 |
  sed -E 's/.* ([0-9]+)x([0-9]+)\+-?[0-9]+\+-?[0-9]+ +\+(-?[0-9]+)\+(-?[0-9]+).*/\1 \2 \3 \4/')
[ "$x" -ge $((mx - 2)) ] && [ "$x" -le $((mx + mw + 2)) ] && [ "$y" -ge $((my - 2)) ] &&
  [ "$y" -le $((my + mh + 2)) ] || fail "the menu ($mw x $mh at $mx,$my) is not at the cursor ($x,$y)"
# 設定, 終了, separator, ヘルプ: the second item ends the program.
wait_for 10 keyboard_grabbed || fail "the menu did not take the keyboard"
xdotool key Down Down Return
wait_for 15 ended "$first" || fail "終了 did not end the program"
wait "$first" || fail "the program ended with $?"
grep -q '^Mouse=0' "$settings" || fail "終了 did not write the settings file"

echo "SIGTERM runs the same closing steps"
"$exe" &
third=$!
wait_for 15 icon_embedded || fail "no icon at the second run"
has_window_named Temirio && fail "a welcome box although the settings file exists"
rm -f "$settings"
kill -TERM "$third"
wait "$third" || fail "SIGTERM: the program ended with $?"
test -f "$settings" || fail "SIGTERM did not write the settings file"
echo PASS
