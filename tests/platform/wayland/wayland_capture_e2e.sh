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
  [ -n "${pattern_pid:-}" ] && kill "$pattern_pid" 2>/dev/null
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

as_sway_user TMPDIR="$sway_dir/work" "$test_program" --gtest_filter=-*SecondOutput*

echo "with a second output beside the first, lower"
as_sway_user swaymsg create_output >/dev/null
as_sway_user swaymsg output HEADLESS-2 resolution 640x480 position 800 120 >/dev/null
second_output_placed() {
  as_sway_user swaymsg -r -t get_outputs | jq -e '.[] | select(.name == "HEADLESS-2" and
    .rect.x == 800 and .rect.y == 120 and .rect.width == 640 and .rect.height == 480)'
}
wait_for 30 second_output_placed || fail "the second output was not placed"
as_sway_user WAYLAND_DEBUG=${WAYLAND_DEBUG:-} TMPDIR="$sway_dir/work" "$test_program" --gtest_filter=*SecondOutput*
