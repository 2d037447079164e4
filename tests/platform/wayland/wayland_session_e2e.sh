#!/usr/bin/env bash
# The program in a Wayland session, its windows on X (as on XWayland): the back end is the
# Wayland one, so no hotkey is grabbed through X; on sway the hotkeys are sway's bindings, and
# elsewhere each refusal is said once at start, with its reason. Runs under tools/desktop, with a
# headless sway of its own for the screen.
set -euo pipefail
support=$TEMIRIO_SOURCE_DIR/tests/support
source "$support/desktop.sh"
source "$support/sway_session.sh"
make_app_folder
trap 'kill $(jobs -p) 2>/dev/null || true; wait; sway_session_stop; rm -rf "$app"' EXIT
printf '[HotKey]\r\nDeskCapt=Ctrl+Alt+A\r\nActiveWindow=Ctrl+Alt+W\r\n[Prop]\r\nSavePath=%s\r\n' \
  "$shots" >"$app/temirio.ini"
keys_line="temirio: ホットキー「デスクトップ」を登録できません: このデスクトップではホットキーを登録できません。デスクトップのキー設定で temirio --capture … を割り当ててください"

echo "on sway: the hotkeys are sway's bindings, and none is grabbed through X"
sway_session_start
for variable in "${sway_user_env[@]}"; do
  case $variable in
    WAYLAND_DISPLAY=*) wayland_display=$sway_dir/run/${variable#WAYLAND_DISPLAY=} ;;
    SWAYSOCK=*) sway_socket=${variable#SWAYSOCK=} ;;
  esac
done
WAYLAND_DISPLAY=$wayland_display SWAYSOCK=$sway_socket "$exe" 2>"$app/stderr" &
program=$!
# The icon comes once the hotkeys are registered. The X server would have let the program grab
# the key: pressed, it must capture nothing.
wait_for 30 icon_embedded || fail "the program did not start: $(cat "$app/stderr")"
xdotool key ctrl+alt+a
sleep 1
[ -z "$(ls -A "$shots")" ] || fail "a key grabbed through X captured: $(ls "$shots")"
grep -q '登録できません' "$app/stderr" && fail "a hotkey was refused on sway: $(cat "$app/stderr")"
kill -TERM "$program"
wait "$program" || fail "the program ended with $?"

echo "a compositor without sway's IPC: every hotkey is refused with the way around it, in one line"
: >"$app/stderr"
WAYLAND_DISPLAY=$wayland_display "$exe" 2>"$app/stderr" &
program=$!
wait_for 15 grep -qF "$keys_line" "$app/stderr" || fail "no refusal at start: $(cat "$app/stderr")"
[ "$(grep -c 'このデスクトップではホットキー' "$app/stderr")" -eq 1 ] ||
  fail "more than one line: $(cat "$app/stderr")"
kill -TERM "$program"
wait "$program" || fail "the program ended with $?"
sway_session_stop

echo "a Wayland session without a compositor to reach: every capture kind is refused"
: >"$app/stderr"
XDG_SESSION_TYPE=wayland XDG_RUNTIME_DIR=$app "$exe" 2>"$app/stderr" &
program=$!
no_compositor="temirio: ホットキー「デスクトップ」「アクティブウィンドウ」を登録できません: Wayland のコンポジターに接続できません (WAYLAND_DISPLAY=wayland-0)"
wait_for 15 grep -qF "$no_compositor" "$app/stderr" || fail "no refusal at start: $(cat "$app/stderr")"
kill -TERM "$program"
wait "$program" || fail "the program ended with $?"
echo PASS
