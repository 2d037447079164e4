#!/usr/bin/env bash
# The settings dialog in the real program, opened from the tray and used as a user would: its
# frame, the hotkeys while it is open, an applied setting, and a close through the frame.
set -euo pipefail
. "$TEMIRIO_SOURCE_DIR/tests/support/desktop.sh"
. "$TEMIRIO_SOURCE_DIR/tests/settings_dialog/dialog_desktop.sh"
make_app_folder
cat >"$app/temirio.ini" <<INI
[HotKey]
DeskCapt=Ctrl+Alt+A
ActiveWindow=Ctrl+Alt+W
[Prop]
SaveType=BMP
SaveFileName=shot
SavePath=$shots
Print=0
ICON=0
Color=4
[Operate]
Mouse=1
INI
count() { find "$shots" -name "*.$1" | wc -l; }
has_count() { [ "$(count "$1")" -eq "$2" ]; }

"$exe" &
program=$!
wait_for 15 icon_embedded || fail "no icon in the tray"
open_dialog

echo "the frame is 546 x 285, centred on the screen"
frame=$(xwininfo -children -id "$dialog" | sed -n 's/.*Parent window id: \(0x[0-9a-f]*\).*/\1/p')
read -r sw sh < <(xwininfo -root | awk '/Width:/ { w = $NF } /Height:/ { h = $NF } END { print w, h }')
frame_geometry() {
  xwininfo -id "$frame" | awk '/Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { y = $NF }
    /Width:/ { w = $NF } /Height:/ { h = $NF } END { print x, y, w, h }'
}
# The window manager may show the frame before it has moved it to its place.
frame_centred() {
  local fx fy fw fh
  read -r fx fy fw fh < <(frame_geometry)
  [ "$fw" -eq 546 ] && [ "$fh" -eq 285 ] &&
    [ $((fx - (sw - fw) / 2)) -ge -1 ] && [ $((fx - (sw - fw) / 2)) -le 1 ] &&
    [ $((fy - (sh - fh) / 2)) -ge -1 ] && [ $((fy - (sh - fh) / 2)) -le 1 ]
}
wait_for 10 frame_centred || fail "the frame is not 546 x 285 and centred: $(frame_geometry)"

echo "while it is open, hotkey 1 is unregistered and the others capture"
xdotool key ctrl+alt+a
sleep 1.5
has_count bmp 0 || fail "Ctrl+Alt+A captured although the dialog unregistered it"
xdotool key ctrl+alt+w
wait_for 10 has_count bmp 1 || fail "Ctrl+Alt+W did not capture while the dialog was open"

echo "JPEG chosen on the saved-file page and applied with Alt+O"
choose_page 4
click_at 350 44  # "ＪＰＧ" of the save format
xdotool key alt+o
wait_for 5 no_window_named 設定 || fail "OK did not close"
xdotool key ctrl+alt+a
wait_for 10 has_count jpg 1 || fail "after OK, Ctrl+Alt+A did not capture a JPEG file"

echo "an edit entered, then the frame closed with Alt+F4: the stored hotkeys work again"
open_dialog
choose_page 1
click_at 320 104  # the edit of hotkey 2
xdotool key ctrl+alt+w
sleep 1.5
has_count jpg 1 || fail "Ctrl+Alt+W captured while its edit had the focus"
xdotool windowactivate --sync "$dialog" key alt+F4
wait_for 5 no_window_named 設定 || fail "Alt+F4 did not close"
xdotool key ctrl+alt+w
wait_for 10 has_count jpg 2 || fail "Ctrl+Alt+W did not capture after the frame close"
kill -0 "$program" || fail "the program ended"
echo PASS
