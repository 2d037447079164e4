#!/usr/bin/env bash
# How the real program starts and ends: one instance per display whatever DISPLAY's spelling, a
# start after kill -9, its own folder as the working folder, signals at awkward moments, a FIFO as
# the settings file, a lost X server, no X server at all, and a screen its boxes cannot be
# painted on.
set -euo pipefail
. "$TEMIRIO_SOURCE_DIR/tests/support/desktop.sh"
make_app_folder
settings=$app/temirio.ini
elsewhere=$(mktemp -d)
xvfb=
# KILL: a program that has begun to end ignores further signals.
trap 'kill -KILL $(jobs -p) 2>/dev/null || true; wait; rm -rf "$app" "$elsewhere"' EXIT

write_settings() {
  cat >"$settings" <<INI
[HotKey]
DeskCapt=Ctrl+Alt+A
[Prop]
SaveType=BMP
SaveFileName=shot
SavePath=
Print=0
ICON=0
Color=4
[Operate]
Mouse=1
INI
}

# A second X server of the test's own; sets $own (its display) and $xvfb (its process).
start_own_xvfb() {
  local numberfile
  numberfile=$(mktemp)
  # -noreset: otherwise the server resets whenever its last client leaves, and a program that
  # connects just then (xdotool's press came first) is turned away.
  Xvfb -displayfd 3 -noreset -nolisten tcp -screen 0 "$1" 3>"$numberfile" >/dev/null 2>&1 &
  xvfb=$!
  wait_for 10 grep -q '[0-9]' "$numberfile" || fail "the test's own Xvfb did not start"
  own=":$(tr -dc 0-9 <"$numberfile")"
  rm -f "$numberfile"
}

echo "started from another folder, the program works in its own: captures land beside it"
write_settings
number=${DISPLAY#:}
number=${number%%.*}
(cd "$elsewhere" && DISPLAY=:$number exec "$exe") &
first=$!
wait_for 15 icon_embedded || fail "no icon in the tray"
xdotool key ctrl+alt+a
wait_for 10 test -f "$app/shot1.bmp" || fail "no capture beside the program"
[ -z "$(ls -A "$elsewhere")" ] || fail "a file appeared in the folder it was started from"

echo "every spelling of one display finds the running program: Thanks, exit 0"
for spelling in ":$number.0" "unix:$number" "unix:$number.0"; do
  DISPLAY=$spelling "$exe" &
  second=$!
  dismiss_box Thanks
  wait "$second" || fail "the start on $spelling ended with $?"
done
kill -0 "$first" || fail "the first instance ended"

echo "after kill -9 a new start runs"
kill -KILL "$first"
wait "$first" 2>/dev/null || true
"$exe" &
again=$!
wait_for 15 icon_embedded || fail "no icon after a start that followed kill -9"
has_window_named Thanks && fail "the start after kill -9 was refused"

echo "a storm of TERM, INT and HUP: the settings are written once and the exit status is 0"
rm -f "$settings"
for _ in $(seq 30); do kill -TERM "$again"; kill -INT "$again"; kill -HUP "$again"; done 2>/dev/null || true
wait_for 15 ended "$again" || fail "the storm did not end the program"
wait "$again" || fail "the storm ended the program with $?"
grep -q '^DeskCapt=Ctrl+Alt+A' "$settings" || fail "the storm's end did not write the settings"

echo "SIGTERM while the first start's welcome box is open ends the program with the settings"
rm -f "$settings"
"$exe" &
welcomed=$!
wait_for 15 has_window_named Temirio || fail "no welcome box"
kill -TERM "$welcomed"
wait_for 15 ended "$welcomed" || fail "SIGTERM during the welcome box did not end the program"
wait "$welcomed" || fail "SIGTERM during the welcome box: exit status $?"
grep -q '^Mouse=0' "$settings" || fail "SIGTERM during the welcome box wrote no settings"
icon_embedded && fail "an icon stays after the end"

echo "a FIFO as the settings file: the start says so, SIGTERM ends it, the FIFO stays"
rm -f "$settings"
mkfifo "$settings"
"$exe" &
piped=$!
wait_for 15 has_window_named Temirio || fail "no box for the FIFO (the start waits in open?)"
kill -TERM "$piped"
wait_for 15 ended "$piped" || fail "SIGTERM did not end a program whose settings file is a FIFO"
wait "$piped" || fail "SIGTERM with a FIFO settings file: exit status $?"
[ -p "$settings" ] || fail "the FIFO was replaced"
rm -f "$settings"

echo "when the X server goes away, the settings are still written"
write_settings
start_own_xvfb 640x480x24
DISPLAY=$own "$exe" &
orphan=$!
# A capture shows that the program has read its settings and runs its event loop.
wait_for 20 bash -c "DISPLAY=$own xdotool key ctrl+alt+a; test -f '$app/shot2.bmp'" \
  || fail "the program on $own did not capture"
rm -f "$settings"
kill "$xvfb"
wait "$xvfb" 2>/dev/null || true
wait_for 15 ended "$orphan" || fail "the program outlived its X server"
wait "$orphan" 2>/dev/null || true
grep -q '^DeskCapt=Ctrl+Alt+A' "$settings" || fail "the lost X server left no settings file"

echo "with no X server: one line on standard error and exit 1"
set +e
DISPLAY=:$((number + 1000)) "$exe" 2>"$elsewhere/err"
status=$?
set -e
[ $status -eq 1 ] || fail "no X server: exit status $status"
[ "$(wc -l <"$elsewhere/err")" -eq 1 ] || fail "no X server: $(cat "$elsewhere/err")"
[ "$(cat "$elsewhere/err")" = "temirio: X サーバーに接続できません (DISPLAY=:$((number + 1000)))" ] ||
  fail "no X server: the line says $(cat "$elsewhere/err")"
set +e
env -u DISPLAY "$exe" 2>"$elsewhere/err"
status=$?
set -e
[ $status -eq 1 ] || fail "no DISPLAY: exit status $status"
[ "$(cat "$elsewhere/err")" = "temirio: X サーバーに接続できません (DISPLAY が設定されていません)" ] ||
  fail "no DISPLAY: the line says $(cat "$elsewhere/err")"

echo "on an 8-bit indexed-colour screen the error also reaches standard error"
write_settings
start_own_xvfb 640x480x8
DISPLAY=$own "$exe" 2>"$elsewhere/err8" &
indexed=$!
wait_for 20 bash -c "DISPLAY=$own xdotool key ctrl+alt+a; grep -q '画面の色深度 8 ビットには対応していません' '$elsewhere/err8'" ||
  fail "the depth error did not reach standard error: $(cat "$elsewhere/err8")"
kill -TERM "$indexed"
wait_for 15 ended "$indexed" || fail "the program on the 8-bit screen did not end"
echo PASS
