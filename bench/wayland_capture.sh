#!/usr/bin/env bash
# A whole-screen capture on a headless sway, timed until the file is there whole (it appears
# complete), beside grim writing the same screen in the same run, alternately, so both meet the
# same load: the hotkey typed on sway's keyboard (wtype; sway's binding calls the program's Capture
# with dbus-send), and `temirio --capture desktop` run directly. Two pairs: a 24-bit BMP
# beside grim's PPM (neither compresses) and a JPEG of quality 90 beside grim's PNG, its default
# (Debian's grim has no JPEG). Prints each median and the ratio, with the machine's cores and
# load, and the command line's own part: a command that does nothing (--resume), timed the same. Run with TEMIRIO_BINARY set and
# TEMIRIO_PATTERN_WINDOW naming the test window that fills the screen; tools/bench does.
#   bench/wayland_capture.sh [ROUNDS]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../tests/support/desktop.sh"
source "$here/../tests/support/sway_session.sh"
rounds=${1:-20}
trap 'kill $(jobs -p) 2>/dev/null || true; wait; sway_session_stop' EXIT

# A session bus that sway's own exec reaches too, so that its key binding reaches the program.
sway_session_bus=1
sway_session_start
sway_user_env+=(NO_AT_BRIDGE=1)

work=$sway_dir/work
# A screen of many colours, so that the JPEG encoders have something to do.
if [ -n "${TEMIRIO_PATTERN_WINDOW:-}" ]; then
  start_as_sway_user "$(sway_user_copy "$TEMIRIO_PATTERN_WINDOW")" >/dev/null
  wait_for 15 eval 'as_sway_user swaymsg -t get_tree | grep -q "\"app_id\": \"temirio-pattern\""' \
    || fail "no pattern window"
fi
cp "$TEMIRIO_BINARY" "$work/temirio"
chown "$sway_user:$sway_group" "$work/temirio"
exe=$work/temirio

# One program per format, each in a folder of its own and told apart by its settings file.
start_program() {
  mkdir -p "$work/$1/shots"
  cp "$exe" "$work/$1/temirio"
  printf '[HotKey]\r\nDeskCapt=Ctrl+Alt+A\r\n[Prop]\r\nSaveType=%s\r\nSaveFileName=shot\r\nSavePath=%s\r\nPrint=0\r\nICON=0\r\nColor=4\r\n' \
    "$2" "$work/$1/shots" >"$work/$1/temirio.ini"
  chown -R "$sway_user:$sway_group" "$work/$1"
  start_as_sway_user "$work/$1/temirio" 2>"$work/$1.err"
  program=$started_pid
  # Answered once the program serves its commands; a running program changes nothing.
  wait_for 30 as_sway_user "$exe" --resume || fail "the program did not start: $(cat "$work/$1.err")"
}

# The clocks are bash's own microseconds (EPOCHREALTIME, its decimal mark dropped), which start
# no process: the wait for the file looks often, beside the capture it times.
# Microseconds of one command, run as the session's user.
timed() {
  local start=${EPOCHREALTIME/[.,]/}
  as_sway_user "$@" >/dev/null
  echo $((${EPOCHREALTIME/[.,]/} - start))
}
# Microseconds from the hotkey typed on sway's keyboard until the file $1 is there.
timed_key() {
  local start=${EPOCHREALTIME/[.,]/}
  as_sway_user wtype -M ctrl -M alt a -m alt -m ctrl
  until [ -e "$1" ]; do
    ((${EPOCHREALTIME/[.,]/} - start < 10000000)) || fail "no file $1 within 10 s of the hotkey"
  done
  echo $((${EPOCHREALTIME/[.,]/} - start))
}
median() { sort -n | awk '{ v[NR] = $1 } END { m = int((NR + 1) / 2); printf "%.1f", v[m] / 1000 }'; }

measure() {
  local title=$1 type=$2 grim_type=$3 keys=() ours=() grims=() calls=() i
  local name=${type,,}
  start_program "$name" "$type"
  for ((i = 1; i <= 2 * rounds; i += 2)); do
    keys+=("$(timed_key "$work/$name/shots/shot$i.$name")")
    ours+=("$(timed "$exe" --capture desktop)")
    [ -s "$work/$name/shots/shot$((i + 1)).$name" ] || fail "no file shot$((i + 1)).$name after the command"
    grims+=("$(timed grim -t "$grim_type" "$work/grim.$grim_type")")
    calls+=("$(timed "$exe" --resume)")
  done
  as_sway_user "$exe" --quit
  wait "$program" || true
  local key_median our_median grim_median call_median
  key_median=$(printf '%s\n' "${keys[@]}" | median)
  our_median=$(printf '%s\n' "${ours[@]}" | median)
  grim_median=$(printf '%s\n' "${grims[@]}" | median)
  call_median=$(printf '%s\n' "${calls[@]}" | median)
  ratio() { awk -v a="$1" -v b="$grim_median" 'BEGIN { printf "%.2f", a / b }'; }
  printf '%-16s hotkey %6s ms (ratio %s)   command %6s ms (ratio %s; a command alone %5s ms)   grim -t %-4s %6s ms\n' \
    "$title" "$key_median" "$(ratio "$key_median")" "$our_median" "$(ratio "$our_median")" \
    "$call_median" "$grim_type" "$grim_median"
}

screen=$(as_sway_user swaymsg -t get_outputs | jq -r '.[0] | "\(.rect.width)x\(.rect.height)"')
echo "machine: $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg); screen $screen; $rounds rounds, medians"
measure "BMP 24-bit" BMP ppm
measure "JPEG quality 90" JPG png
echo "load at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
