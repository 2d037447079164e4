#!/usr/bin/env bash
# Hotkeys through the GlobalShortcuts portal: the real xdg-desktop-portal, on a session bus of the
# test's own, with a back end of ours (global_shortcuts_backend, found through a .portal file in
# $XDG_DESKTOP_PORTAL_DIR) that binds each shortcut as asked and presses one when told. The
# program gives its stored keys as preferred triggers in one session, a press makes the capture
# file, a pause ignores presses without a new session, and a key changed in the dialog makes a new
# session in place of the old. The screen is a headless sway's, the
# program's windows are on the virtual X desktop (as on XWayland).
# Usage: portal_hotkeys_e2e.sh BACKEND
set -euo pipefail
support=$TEMIRIO_SOURCE_DIR/tests/support
source "$support/desktop.sh"
source "$support/sway_session.sh"
source "$TEMIRIO_SOURCE_DIR/tests/settings_dialog/dialog_desktop.sh"
portals=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null || true; wait; sway_session_stop; rm -rf "$portals"' EXIT
chmod 755 "$portals"
cat >"$portals/temiriotest.portal" <<'PORTAL'
[portal]
DBusName=org.freedesktop.impl.portal.desktop.temiriotest
Interfaces=org.freedesktop.impl.portal.GlobalShortcuts
UseIn=temirio-test
PORTAL
sway_session_bus=1
sway_extra_env=(XDG_DESKTOP_PORTAL_DIR="$portals" XDG_CURRENT_DESKTOP=temirio-test)
sway_session_start
backend=$(sway_user_copy "$1")
app=$sway_dir/work/app
shots=$sway_dir/work/shots
mkdir -p "$app" "$shots"
cp "$TEMIRIO_BINARY" "$app/temirio"
printf '[HotKey]\r\nDeskCapt=Ctrl+Alt+A\r\nActiveWindow=Shift+F12\r\n[Prop]\r\nSavePath=%s\r\n' \
  "$shots" >"$app/temirio.ini"
chown -R "$sway_user:$sway_group" "$sway_dir/work"

bus_has() {
  as_sway_user dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.NameHasOwner "string:$1" | grep -q 'boolean true'
}
backend_call() {
  as_sway_user dbus-send --session --print-reply=literal \
    --dest=org.freedesktop.impl.portal.desktop.temiriotest /io/github/temirio/TestPortal \
    "io.github.temirio.TestPortal.$1" "${@:2}"
}
portal_log() { backend_call Log | sed 's/^ *//'; }
log_has() { portal_log | grep -qxF "$1"; }
press() { backend_call Press "string:$1" >/dev/null; }
shot_count() { find "$shots" -name '*.bmp' | wc -l; }
has_shots() { [ "$(shot_count)" -eq "$1" ]; }
temirio_command() { as_sway_user "$app/temirio" "$@"; }

start_as_sway_user "$backend" 2>"$sway_dir/backend.log"
wait_for 30 bus_has org.freedesktop.impl.portal.desktop.temiriotest ||
  fail "the back end did not start: $(cat "$sway_dir/backend.log")"
start_as_sway_user /usr/libexec/xdg-desktop-portal --replace 2>"$sway_dir/portal.log"
wait_for 30 bus_has org.freedesktop.portal.Desktop || fail "no portal: $(cat "$sway_dir/portal.log")"

echo "the stored keys are the preferred triggers of one session, in CreateSession and BindShortcuts"
start_as_sway_user DISPLAY="$DISPLAY" QT_QPA_PLATFORM=xcb "$app/temirio" 2>"$sway_dir/stderr"
program=$started_pid
wait_for 60 log_has "bind desktop=CTRL+ALT+a window=SHIFT+F12" ||
  fail "no shortcuts bound: $(portal_log) / $(cat "$sway_dir/stderr") / $(tail -n 5 "$sway_dir/portal.log")"
echo "  the back end saw: $(portal_log | tr '\n' ';')"
[ "$(portal_log | grep -c '^create')" -eq 1 ] || fail "not one session: $(portal_log)"
# KDE Plasma 5.27 binds only what CreateSession's options give.
log_has "create desktop=CTRL+ALT+a window=SHIFT+F12" || fail "CreateSession without the shortcuts"
grep -q '登録できません' "$sway_dir/stderr" && fail "a hotkey was refused: $(cat "$sway_dir/stderr")"

echo "the desktop's press of a shortcut captures"
press desktop
wait_for 60 has_shots 1 || fail "no capture file after the press: $(cat "$sway_dir/stderr")"

echo "paused, a press does nothing and the session stays; resumed, presses capture again"
wait_for 30 bus_has io.github.temirio.Temirio || fail "no control service"
temirio_command --pause || fail "--pause failed"
press desktop
# Nothing to wait for: a press that is ignored leaves no trace.
sleep 1
has_shots 1 || fail "a press while paused captured"
temirio_command --resume || fail "--resume failed"
press desktop
wait_for 60 has_shots 2 || fail "no capture file after the resume: $(cat "$sway_dir/stderr")"
[ "$(portal_log | grep -c '^create')" -eq 1 ] || fail "the pause made a new session: $(portal_log)"
log_has close && fail "the pause closed the session: $(portal_log)"

echo "a key changed in the dialog: the session is closed and a new one binds the new key"
temirio_command --settings || fail "--settings failed"
wait_for 15 has_window_named 設定 || fail "no dialog"
dialog=$(window_named 設定)
xdotool windowactivate --sync "$dialog" >/dev/null 2>&1 || true
wait_for 10 is_active "$dialog" || fail "the dialog did not get the focus"
choose_page 1
click_at 320 50  # the edit of hotkey 1, "デスクトップ"
xdotool key ctrl+alt+k
click_at 493 20  # "&OK"
wait_for 15 no_window_named 設定 || fail "OK did not close"
wait_for 30 log_has "bind desktop=CTRL+ALT+k window=SHIFT+F12" || fail "no new session: $(portal_log)"
[ "$(portal_log | grep -c '^create')" -eq 2 ] || fail "not two sessions: $(portal_log)"
log_has close || fail "the old session was not closed: $(portal_log)"
press desktop
wait_for 60 has_shots 3 || fail "no capture file from the new session: $(cat "$sway_dir/stderr")"

kill -TERM "$program"
wait "$program" || fail "the program ended with $?: $(cat "$sway_dir/stderr")"
echo PASS
