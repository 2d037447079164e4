#!/usr/bin/env bash
# The sanitizer run still fails on a leak of the program's own: the suppressions name the one-off
# allocations of the libraries, not the libraries, so a leaked xcb reply and memory lost in a Qt
# timer handler are reported. The probe's clean run passes under the same suppressions.
set -uo pipefail
probe=${TEMIRIO_LEAK_PROBE:?}
export ASAN_OPTIONS=detect_leaks=1
export LSAN_OPTIONS=suppressions=$TEMIRIO_SOURCE_DIR/tools/lsan.supp
status=0
fail() { echo "FAIL: $*"; status=1; }

output=$("$probe" none 2>&1) || fail "the clean run failed: $output"

# Also with whole stacks: the fast unwinder often stops in the first library built without frame
# pointers, which would hide a suppression that matches further up.
for unwind in fast_unwind_on_malloc=1 fast_unwind_on_malloc=0; do
  for mode in xcb-reply timer-handler; do
    case $mode in
      xcb-reply) expected="Direct leak of 32 byte(s)" ;;  # a GetInputFocus reply
      timer-handler) expected="Direct leak of 4321 byte(s)" ;;
    esac
    if output=$(ASAN_OPTIONS=$ASAN_OPTIONS:$unwind "$probe" "$mode" 2>&1); then
      fail "$mode, $unwind: the leak passed"
    elif ! grep -qF "$expected" <<<"$output"; then
      fail "$mode, $unwind: no \"$expected\" in the report: $output"
    else
      echo "$mode, $unwind: caught"
    fi
  done
done
exit $status
