#!/usr/bin/env bash
# The settings dialog's window as the window manager (openbox) and the user meet it: a frame
# with only a close box, the focus in the first hotkey edit as it opens, and a click on the tray
# icon that brings it back from under another window or from being minimised.
set -euo pipefail
. "$TEMIRIO_SOURCE_DIR/tests/support/desktop.sh"
. "$TEMIRIO_SOURCE_DIR/tests/settings_dialog/dialog_desktop.sh"
make_app_folder
cat >"$app/temirio.ini" <<INI
[HotKey]
DeskCapt=Ctrl+Alt+A
[Prop]
SaveType=BMP
SaveFileName=shot
SavePath=$shots
Print=0
ICON=0
[Operate]
Mouse=1
INI
count() { find "$shots" -name '*.bmp' | wc -l; }
has_count() { [ "$(count)" -eq "$1" ]; }

"$exe" &
program=$!
wait_for 15 icon_embedded || fail "no icon in the tray"
open_dialog

echo "the frame asks for a close box only, and cannot be maximised"
# _MOTIF_WM_HINTS: flags, functions, decorations. Functions: 0x1 all, 0x8 minimise, 0x10 maximise,
# 0x20 close; decorations: 0x1 all, 0x20 minimise box, 0x40 maximise box.
read -r functions decorations < <(xprop -id "$dialog" _MOTIF_WM_HINTS | tr -d ',' | awk '{ print $4, $5 }')
(( (functions & 0x19) == 0 && (functions & 0x20) != 0 )) || fail "the frame functions are $functions"
(( (decorations & 0x61) == 0 )) || fail "the frame decorations are $decorations"
xprop -id "$dialog" _NET_WM_ALLOWED_ACTIONS | grep -q MAXIMIZE && fail "the window manager offers to maximise"
xprop -id "$dialog" _NET_WM_ALLOWED_ACTIONS | grep -q _NET_WM_ACTION_CLOSE || fail "no close box"

echo "keys typed as it opens go into the first hotkey edit, on its hidden page"
xdotool key ctrl+alt+k
click_at 493 20  # "&OK"
wait_for 5 no_window_named 設定 || fail "OK did not close"
xdotool key ctrl+alt+k
wait_for 10 has_count 1 || fail "Ctrl+Alt+K typed as the dialog opened did not become hotkey 1"

echo "under another window, a click on the icon brings it forward"
open_dialog
cover_dialog
read -r x y < <(tray_icon_centre)
sleep 0.7
xdotool mousemove "$x" "$y" click 1
wait_for 10 dialog_active || fail "the click on the icon did not bring the dialog forward"
[ "$(dialog_count)" -eq 1 ] || fail "$(dialog_count) dialogs are open"

echo "minimised, a click on the icon shows it again, active"
xdotool windowminimize "$dialog"
wait_for 10 dialog_minimised || fail "the dialog could not be minimised"
sleep 0.7
xdotool mousemove "$x" "$y" click 1
wait_for 10 dialog_shown || fail "the click on the icon did not restore the minimised dialog"
wait_for 10 dialog_active || fail "the restored dialog is not active"
has_count 1 || fail "a click with the dialog open captured or paused"
kill -0 "$program" || fail "the program ended"
echo PASS
