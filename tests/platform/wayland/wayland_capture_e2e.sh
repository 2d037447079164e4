#!/usr/bin/env bash
# The Wayland back end's captures on a headless sway with a window of known pixels: the test
# program checks them against grim and sway's tree (WaylandCaptureDesktopTest.cpp).
# Usage: wayland_capture_e2e.sh TEST_PROGRAM PATTERN_WINDOW
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
support=$here/../../support
source "$support/desktop.sh"
source "$support/sway_session.sh"
test_program=$1
pattern_window=$2

cleanup() {
  local pid
  for pid in ${portal_pids[@]+"${portal_pids[@]}"} ${pattern_pid:-}; do kill "$pid" 2>/dev/null || true; done
  sway_session_stop
}
trap cleanup EXIT
sway_session_start
test_program=$(sway_user_copy "$test_program")
pattern_window=$(sway_user_copy "$pattern_window")

start_as_sway_user "$pattern_window" >"$sway_dir/work/pattern.out" 2>&1
pattern_pid=$started_pid
pattern_focused() {
  as_sway_user swaymsg -r -t get_tree |
    jq -e '.. | objects | select(.app_id? == "temirio-pattern" and .focused == true)'
}
wait_for 30 pattern_focused || fail "the pattern window did not appear focused"
# Drawn at the size sway gave it, and on the screen: grim sees its first pixel, PatternPixel(0, 0).
surface=$(as_sway_user swaymsg -r -t get_tree |
  jq -r '.. | objects | select(.app_id? == "temirio-pattern") |
    "\(.rect.x + .window_rect.x) \(.rect.y + .window_rect.y) \(.window_rect.width)x\(.window_rect.height)"')
read -r surface_x surface_y surface_size <<<"$surface"
wait_for 30 grep -q "ready $surface_size" "$sway_dir/work/pattern.out" ||
  fail "the pattern window did not draw at $surface_size: $(cat "$sway_dir/work/pattern.out")"
pattern_shown() {
  as_sway_user grim "$sway_dir/work/shown.png" &&
    convert "$sway_dir/work/shown.png" -crop "1x1+$surface_x+$surface_y" -depth 8 txt:- |
    grep -qi '#1F1140'
}
wait_for 30 pattern_shown || fail "the pattern window is not on the screen"

as_sway_user TMPDIR="$sway_dir/work" "$test_program" --gtest_filter=-*SecondOutput*:*Portal*

echo "through the Screenshot portal: xdg-desktop-portal, its wlroots backend and PipeWire"
portal_pids=()
bus=$sway_dir/run/bus
start_as_sway_user dbus-daemon --session --nofork --nopidfile --address="unix:path=$bus"
portal_pids+=("$started_pid")
sway_user_env+=(DBUS_SESSION_BUS_ADDRESS="unix:path=$bus" XDG_CURRENT_DESKTOP=sway)
bus_owns() {
  as_sway_user dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.NameHasOwner "string:$1" 2>/dev/null | grep -q 'boolean true'
}
wait_for 30 bus_owns org.freedesktop.DBus || fail "the session bus did not start"
start_as_sway_user pipewire >"$sway_dir/work/pipewire.log" 2>&1
portal_pids+=("$started_pid")
wait_for 30 test -S "$sway_dir/run/pipewire-0" || fail "PipeWire did not start: $(cat "$sway_dir/work/pipewire.log")"
start_as_sway_user /usr/libexec/xdg-desktop-portal-wlr >"$sway_dir/work/xdpw.log" 2>&1
portal_pids+=("$started_pid")
wait_for 30 bus_owns org.freedesktop.impl.portal.desktop.wlr ||
  fail "xdg-desktop-portal-wlr did not start: $(cat "$sway_dir/work/xdpw.log")"
start_as_sway_user /usr/libexec/xdg-desktop-portal >"$sway_dir/work/portal.log" 2>&1
portal_pids+=("$started_pid")
wait_for 30 bus_owns org.freedesktop.portal.Desktop ||
  fail "xdg-desktop-portal did not start: $(cat "$sway_dir/work/portal.log")"
# xdg-desktop-portal-wlr writes every screenshot to /tmp/out.png: one run at a time on the
# machine, whatever build folder it comes from, and only where that file is the session user's.
screenshot_lock=/tmp/temirio-portal-screenshot.lock
[ -e "$screenshot_lock" ] || (umask 0 && : >>"$screenshot_lock")
exec {lock_fd}<"$screenshot_lock"
flock -w 120 "$lock_fd" || fail "another run held $screenshot_lock for 2 minutes"
if [ -e /tmp/out.png ] && ! as_sway_user test -w /tmp/out.png; then
  fail "/tmp/out.png, where xdg-desktop-portal-wlr saves, belongs to someone else"
fi
as_sway_user TMPDIR="$sway_dir/work" "$test_program" --gtest_filter=*Portal* ||
  fail "the portal's capture failed; xdg-desktop-portal-wlr said: $(cat "$sway_dir/work/xdpw.log")"
[ ! -e /tmp/out.png ] || fail "the portal's file /tmp/out.png was left behind"
flock -u "$lock_fd"

echo "with a second output beside the first, lower"
as_sway_user swaymsg create_output >/dev/null
as_sway_user swaymsg output HEADLESS-2 resolution 640x480 position 800 120 >/dev/null
second_output_placed() {
  as_sway_user swaymsg -r -t get_outputs | jq -e '.[] | select(.name == "HEADLESS-2" and
    .rect.x == 800 and .rect.y == 120 and .rect.width == 640 and .rect.height == 480)'
}
wait_for 30 second_output_placed || fail "the second output was not placed"
as_sway_user WAYLAND_DEBUG=${WAYLAND_DEBUG:-} TMPDIR="$sway_dir/work" "$test_program" --gtest_filter=*SecondOutput*
