#!/usr/bin/env bash
# A hotkey typed into the dialog's hotkey edit, applied with OK, pressed, and its capture found.
set -euo pipefail
. "$TEMIRIO_SOURCE_DIR/tests/support/desktop.sh"
. "$TEMIRIO_SOURCE_DIR/tests/settings_dialog/dialog_desktop.sh"
make_app_folder
cat >"$app/temirio.ini" <<INI
[Prop]
SaveType=BMP
SaveFileName=typed
SavePath=$shots
Print=0
ICON=0
[Operate]
Mouse=1
INI
count() { find "$shots" -name 'typed*.bmp' | wc -l; }
has_count() { [ "$(count)" -eq "$1" ]; }

"$exe" &
program=$!
wait_for 15 icon_embedded || fail "no icon in the tray"
open_dialog
choose_page 1
click_at 320 50  # the edit of hotkey 1, "デスクトップ"
xdotool key ctrl+alt+k
click_at 493 20  # "&OK": Alt+O would go into the edit
wait_for 5 no_window_named 設定 || fail "OK did not close"
xdotool key ctrl+alt+k
wait_for 10 has_count 1 || fail "the typed Ctrl+Alt+K did not capture"

echo "終了 stores it"
choose_in_tray_menu Down Down
wait_for 15 ended "$program" || fail "終了 did not end the program"
grep -q '^DeskCapt=Ctrl+Alt+K' "$app/temirio.ini" || fail "the settings file lacks the typed hotkey"
echo PASS
