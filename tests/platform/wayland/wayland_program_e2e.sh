#!/usr/bin/env bash
# The program in a Wayland session without any X server: its boxes and tray on Qt's Wayland
# platform, its icon on swaybar (a StatusNotifier host) over a session bus of the test's own, one
# instance per session through the control service's bus name, and a capture kind that this
# desktop cannot do refused on the command line without a file.
set -euo pipefail
support=$TEMIRIO_SOURCE_DIR/tests/support
source "$support/desktop.sh"
source "$support/sway_session.sh"
# The helpers for a StatusNotifier host, asking the bus as the session's user, whose bus it is.
dbus-send() { as_sway_user dbus-send "$@"; }
source "$support/status_notifier.sh"
trap 'kill $(jobs -p) 2>/dev/null || true; wait; sway_session_stop' EXIT

# A bar that sway itself does not start: swaybar is started below, once the bus is there.
sway_extra_config='bar {
  id temirio_test
  swaybar_command true
  position bottom
}'
sway_session_start
bus_address=unix:path=$sway_dir/run/bus
start_as_sway_user dbus-daemon --session --nofork --nopidfile --address="$bus_address"
# Under the sanitizers, Qt D-Bus's cache of meta-objects outlives the program: whole allocation
# stacks let the one suppression for it match its function rather than all of Qt D-Bus.
sway_user_env+=(DBUS_SESSION_BUS_ADDRESS="$bus_address" NO_AT_BRIDGE=1
  LSAN_OPTIONS="${LSAN_OPTIONS:-}:fast_unwind_on_malloc=0")
wait_for 10 bus_has org.freedesktop.DBus || fail "the session bus did not come up"
start_as_sway_user swaybar -b temirio_test
wait_for 10 host_registered || fail "swaybar did not register as a StatusNotifier host"

app=$sway_dir/work/app
shots=$app/shots
mkdir -p "$shots"
cp "$TEMIRIO_BINARY" "$app/temirio"
printf '[Prop]\r\nSavePath=%s\r\nSaveFileName=shot\r\nPrint=0\r\n[Operate]\r\nMouse=0\r\n' "$shots" \
  >"$app/temirio.ini"
chown -R "$sway_user:$sway_group" "$app"
exe=$app/temirio
# Without $SWAYSOCK the program cannot tell where the focused window is.
program_env=(env -u SWAYSOCK -u QT_QPA_PLATFORM)

echo "no X server: the program starts on Wayland and its icon appears on swaybar"
start_as_sway_user "${program_env[@]}" "$exe" 2>"$sway_dir/first.err"
program=$started_pid
wait_for 30 tip_is "Temirio(実行中)" || fail "no icon on the host: $(cat "$sway_dir/first.err")"
# swaybar draws the tray at the bar's right end, which shows nothing else.
bar_end_colours() {
  as_sway_user grim -g "740,580 60x20" - | convert - -format %k info:
}
wait_for 10 eval '[ "$(bar_end_colours)" -gt 2 ]' || fail "swaybar drew no icon"

# The number of windows in sway's tree with this title, or of all windows without one.
windows_named() {
  as_sway_user swaymsg -t get_tree |
    jq "[.. | objects | select(.pid? != null and (\"$1\" == \"\" or .name == \"$1\"))] | length"
}
has_window() { [ "$(windows_named "$1")" -eq 1 ]; }
no_window() { [ "$(windows_named "$1")" -eq 0 ]; }
# A press on the icon as the host reports it: Activate for the left button, SecondaryActivate for
# the middle one.
press_icon() {
  dbus-send --session --print-reply --dest="$(item_name | cut -d/ -f1)" /StatusNotifierItem \
    "org.kde.StatusNotifierItem.$1" int32:0 int32:0 >/dev/null
}

echo "the left button, which opens our own menu (Mouse=0), opens no window; the middle one pauses"
press_icon Activate
press_icon SecondaryActivate
wait_for 10 tip_is "Temirio(停止中)" || fail "the middle button did not pause"
# Qt would show a menu of ours as a window that sway lays out beside the others.
no_window "" || fail "a window opened: $(as_sway_user swaymsg -t get_tree)"
press_icon SecondaryActivate
wait_for 10 tip_is "Temirio(実行中)" || fail "the middle button did not resume"

echo "the settings dialog opens as a Wayland window"
as_sway_user "$exe" --settings || fail "--settings failed"
wait_for 30 has_window 設定 || fail "no settings dialog: $(cat "$sway_dir/first.err")"
as_sway_user swaymsg '[title="^設定$"] kill' >/dev/null
wait_for 15 no_window 設定 || fail "the dialog stays"

echo "a second start says Thanks in a Wayland window and ends"
has_thanks_window() { has_window Thanks; }
start_as_sway_user "${program_env[@]}" "$exe" 2>"$sway_dir/second.err"
second=$started_pid
wait_for 30 has_thanks_window || fail "no Thanks window: $(cat "$sway_dir/second.err")"
as_sway_user swaymsg '[title="^Thanks$"] kill' >/dev/null
wait_for 15 ended "$second" || fail "the second start did not end with its box"
wait "$second" || fail "the second start ended with $?: $(cat "$sway_dir/second.err")"
ended "$program" && fail "the first one ended"
[ "$(item_name | wc -l)" -eq 1 ] || fail "more than one icon"

echo "--capture window is refused with the reason, and no file is written"
status=0
as_sway_user "$exe" --capture window 2>"$sway_dir/capture.err" || status=$?
[ "$status" -eq 1 ] || fail "--capture window ended with $status: $(cat "$sway_dir/capture.err")"
grep -qF "temirio: このデスクトップでは前面のウィンドウの位置がわからないため、ウィンドウを取り込めません" \
  "$sway_dir/capture.err" || fail "no reason on stderr: $(cat "$sway_dir/capture.err")"
[ -z "$(ls -A "$shots")" ] || fail "a refused capture wrote $(ls "$shots")"
as_sway_user "$exe" --capture desktop || fail "--capture desktop failed"
[ "$(ls "$shots")" = shot1.bmp ] || fail "the whole screen: $(ls "$shots")"

as_sway_user "$exe" --quit || fail "--quit failed"
wait_for 15 ended "$program" || fail "--quit did not end the program"
wait "$program" || fail "the program ended with $?"
echo PASS
