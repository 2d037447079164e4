#!/usr/bin/env bash
# The command line and the D-Bus control service of the real program, on a session bus of this
# test's own: each command does what its hotkey or menu item does, and a command never starts a
# program nor reaches one on another display.
set -euo pipefail
. "$TEMIRIO_SOURCE_DIR/tests/support/desktop.sh"
make_app_folder
# The first key xdotool sends on a fresh server changes the keyboard map, and openbox reloads its
# key bindings then: on a busy machine a key press of that moment (the Alt+F4 that closes the
# dialog below) can be lost. A key that nothing is bound to goes first.
xdotool key shift
settings=$app/temirio.ini
bus=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null || true; wait; rm -rf "$app" "$bus"' EXIT
out=$bus/out
err=$bus/err

# run ARGS...: runs a command of the command line, leaving its status in $status.
run() {
  status=0
  "$exe" "$@" >"$out" 2>"$err" || status=$?
}
expect_status() { [ "$status" -eq "$1" ] || fail "temirio $2 ended with $status, not $1: $(cat "$err")"; }
# A process of this copy of the program other than $1.
programs_running() { pgrep -f "^$exe" >/dev/null; }
count() { find "$shots" -name '*.bmp' | wc -l; }
has_count() { [ "$(count)" -eq "$1" ]; }

echo "--help, --version and a misuse need no display, no bus and no settings"
(
  unset DISPLAY DBUS_SESSION_BUS_ADDRESS
  run --help
  expect_status 0 --help
  grep -q '^使い方: temirio' "$out" || fail "--help printed no usage: $(cat "$out")"
  grep -qF -- '--capture sequence' "$out" || fail "the usage lacks --capture sequence"
  grep -q '終了状態' "$out" || fail "the usage lacks the exit statuses"
  [ -s "$err" ] && fail "--help wrote to standard error: $(cat "$err")"
  run -h
  expect_status 0 -h
  run --version
  expect_status 0 --version
  [ "$(cat "$out")" = "Temirio 1.70" ] || fail "--version printed \"$(cat "$out")\""
  for misuse in --frobnicate "--capture screen" "--pause --quit" extra; do
    # shellcheck disable=SC2086
    run $misuse
    expect_status 2 "$misuse"
    grep -q '^使い方: temirio' "$err" || fail "$misuse: no usage on standard error"
    head -n 1 "$err" | grep -q '^temirio: ' || fail "$misuse: no line saying what was wrong"
    [ -s "$out" ] && fail "$misuse wrote to standard output"
  done
  true
)
[ -e "$settings" ] && fail "a command line without a command wrote the settings"

echo "without a session bus a command says so and starts nothing"
DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/bus run --capture desktop
expect_status 1 "--capture desktop without a bus"
[ "$(wc -l <"$err")" -eq 1 ] && grep -q 'セッション バス' "$err" || fail "no bus: $(cat "$err")"

dbus-daemon --session --nofork --nopidfile --address="unix:path=$bus/socket" >"$bus/log" 2>&1 &
export DBUS_SESSION_BUS_ADDRESS=unix:path=$bus/socket
bus_has() {
  dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.NameHasOwner "string:$1" 2>/dev/null | grep -q 'boolean true'
}
wait_for 10 bus_has org.freedesktop.DBus || fail "the session bus did not come up"
name=io.github.temirio.Temirio
path=/io/github/temirio/Temirio
paused_is() {
  dbus-send --session --print-reply --dest=$name $path org.freedesktop.DBus.Properties.Get \
    string:$name string:Paused 2>/dev/null | grep -q "boolean $1"
}

echo "with no program running every command exits 1 and starts nothing"
for command in "--capture desktop" --pause --resume --settings --quit; do
  # shellcheck disable=SC2086
  run $command
  expect_status 1 "$command"
  [ "$(cat "$err")" = "temirio: 動いている Temirio がありません" ] || fail "$command: $(cat "$err")"
done
programs_running && fail "a command started a program"
[ -e "$settings" ] && fail "a command without a program wrote the settings"
has_count 0 || fail "a command without a program captured"

cat >"$settings" <<INI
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
echo "without a session bus the program runs and says once that the command line cannot reach it"
DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/bus "$exe" 2>"$app/stderr" &
program=$!
wait_for 15 icon_embedded || fail "no icon in the tray without a session bus"
wait_for 10 grep -q 'セッション バス' "$app/stderr" || fail "no line without a session bus"
[ "$(grep -c 'セッション バス' "$app/stderr")" -eq 1 ] || fail "the line came more than once"
kill -TERM "$program"
wait "$program" || fail "the program without a bus ended with $?"
icon_gone() { ! icon_embedded; }
wait_for 10 icon_gone || fail "the icon stays after the end"

"$exe" 2>"$app/stderr" &
program=$!
wait_for 15 bus_has $name || fail "the program did not take its bus name"
wait_for 15 icon_embedded || fail "no icon in the tray"
grep -q 'セッション バス\|コマンド ライン' "$app/stderr" && fail "a program that serves said it did not: $(cat "$app/stderr")"

echo "each capture kind has its file by the time the command returns"
kind_number=0
for kind in desktop window client; do
  kind_number=$((kind_number + 1))
  run --capture $kind
  expect_status 0 "--capture $kind"
  [ -s "$shots/shot$kind_number.bmp" ] || fail "--capture $kind returned before shot$kind_number.bmp was there"
done
gdbus call --session --dest $name --object-path $path --method $name.Capture 1 >"$out" ||
  fail "gdbus could not call Capture"
[ -s "$shots/shot4.bmp" ] || fail "Capture(1) through gdbus wrote no file"
gdbus introspect --session --dest $name --object-path $path >"$out"
for member in 'Capture(in  i kind)' 'SetPaused(in  b paused)' 'ShowSettings()' 'Quit()' \
  'readonly b Paused' 'readonly s Display'; do
  grep -qF "$member" "$out" || fail "the interface lacks $member: $(cat "$out")"
done
run --capture delay
expect_status 0 "--capture delay"
wait_for 15 has_count 5 || fail "--capture delay gave no file"
run --capture sequence
expect_status 0 "--capture sequence"
wait_for 20 has_count 7 || fail "--capture sequence took no files"
run --capture sequence
expect_status 0 "--capture sequence (off)"
settled=$(count)
sleep 4  # two more seconds than a capture of the sequence takes
has_count "$settled" || fail "the second --capture sequence did not stop it"

echo "--pause writes the settings, reports PropertiesChanged and makes captures refused"
dbus-monitor --session "type='signal',interface='org.freedesktop.DBus.Properties',member='PropertiesChanged',path='$path'" \
  >"$bus/signals" 2>/dev/null &
monitor=$!
# It loses its unique name when it becomes a monitor: from then on it hears the signals.
wait_for 10 grep -q 'member=NameLost' "$bus/signals" || fail "dbus-monitor did not start"
rm -f "$settings"
run --pause
expect_status 0 --pause
[ -f "$settings" ] || fail "--pause did not write the settings"
paused_is true || fail "Paused does not read true"
wait_for 5 grep -q 'boolean true' "$bus/signals" || fail "no PropertiesChanged for the pause"
grep -q '"Paused"' "$bus/signals" || fail "PropertiesChanged does not name Paused"
icon_shows red || fail "the icon does not show the pause"
before=$(count)
run --capture desktop
expect_status 1 "--capture desktop while paused"
grep -q '一時停止中' "$err" || fail "the refusal does not say why: $(cat "$err")"
refusal=$(dbus-send --session --print-reply --dest=$name $path $name.Capture int32:2 2>&1 || true)
grep -qF 'io.github.temirio.Temirio.Error.Paused' <<<"$refusal" || fail "the refusal's error name: $refusal"
sleep 1  # the time a capture would have taken to appear
has_count "$before" || fail "a paused program captured"
run --pause
expect_status 0 "--pause when paused"
run --resume
expect_status 0 --resume
paused_is false || fail "Paused does not read false after --resume"
wait_for 5 grep -q 'boolean false' "$bus/signals" || fail "no PropertiesChanged for the resume"
wait_for 5 icon_lacks red || fail "the icon still shows the pause"
kill "$monitor"

echo "--settings twice gives one dialog; no pause while it is open"
dialogs() { xdotool search --onlyvisible --name '^設定$' 2>/dev/null | wc -l; }
run --settings
expect_status 0 --settings
wait_for 10 has_window_named 設定 || fail "--settings opened no dialog"
run --settings
expect_status 0 "--settings again"
sleep 1  # a second dialog would be up by now
[ "$(dialogs)" -eq 1 ] || fail "--settings twice gave $(dialogs) dialogs"
run --pause
expect_status 1 "--pause while the dialog is open"
grep -q '設定画面' "$err" || fail "the refusal does not say why: $(cat "$err")"
dialog=$(window_named 設定)
is_active() { [ "$(xdotool getactivewindow 2>/dev/null)" = "$dialog" ]; }
xdotool windowactivate --sync "$dialog" >/dev/null 2>&1 || true
wait_for 10 is_active || fail "the dialog did not get the focus"
xdotool key alt+F4
wait_for 10 no_window_named 設定 || fail "the dialog stays"

echo "a failed capture answers with the box's text at once; calls go on while the box is open"
mv "$shots" "$shots.away"
run --capture desktop
expect_status 1 "--capture desktop into a missing folder"
grep -q "^temirio: .*$shots" "$err" || fail "the error does not name the folder: $(cat "$err")"
wait_for 10 has_window_named Temirio || fail "no error box"
mv "$shots.away" "$shots"
before=$(count)
run --capture desktop
expect_status 0 "--capture desktop while the box is open"
has_count $((before + 1)) || fail "the capture while the box is open wrote no file"
dismiss_box Temirio

echo "a program on another display keeps the name with the first one and is told so"
second=$(mktemp -d)
cp "$exe" "$second/temirio"
# A settings file, or the first start's welcome box would hold the start on the other display.
printf '[Operate]\r\nMouse=1\r\n' >"$second/temirio.ini"
Xvfb -displayfd 5 -screen 0 320x240x24 -nolisten tcp 5>"$second/display" >/dev/null 2>&1 &
wait_for 10 test -s "$second/display" || fail "the second X server did not start"
other=:$(cat "$second/display")
DISPLAY=$other "$second/temirio" 2>"$second/stderr" &
second_program=$!
wait_for 15 grep -q 'コマンド ライン' "$second/stderr" || fail "the second program did not say where commands go"
[ "$(grep -c 'コマンド ライン' "$second/stderr")" -eq 1 ] || fail "it said it more than once"
grep -qF "ディスプレイ $DISPLAY" "$second/stderr" || fail "it did not name the first one's display: $(cat "$second/stderr")"
before=$(count)
DISPLAY=$other run --capture desktop
expect_status 1 "--capture desktop from the other display"
grep -qF "$other" "$err" && grep -qF "$DISPLAY" "$err" || fail "the refusal does not name both displays: $(cat "$err")"
sleep 1  # the time a capture would have taken to appear
has_count "$before" || fail "a command from another display captured this one's screen"
find "$second" -name '*.bmp' | grep -q . && fail "the second program captured"
kill "$second_program"
wait "$second_program" || true
rm -rf "$second"

echo "--quit ends the program with 0 and writes the settings"
rm -f "$settings"
run --quit
expect_status 0 --quit
wait_for 15 ended "$program" || fail "--quit did not end the program"
wait "$program" || fail "the program ended with $?"
[ -f "$settings" ] || fail "--quit did not write the settings"
grep -q "^SavePath=$shots" "$settings" || fail "the written settings lack SavePath"
name_gone() { ! bus_has $name; }
wait_for 5 name_gone || fail "the name outlived the program"
run --quit
expect_status 1 "--quit with the program gone"
echo PASS
