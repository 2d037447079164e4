#!/usr/bin/env bash
# A panel that is only a StatusNotifier host and starts after the program (no XEmbed tray at
# all): the icon registers with it once it is there, first when its watcher comes up with a host
# already, then when the host registers with a watcher that was there before. Runs with
# TEMIRIO_TRAY=none.
set -euo pipefail
. "$TEMIRIO_SOURCE_DIR/tests/support/desktop.sh"
make_app_folder
. "$TEMIRIO_SOURCE_DIR/tests/support/status_notifier.sh"
start_private_bus
printf '[Operate]\r\nMouse=1\r\n' >"$app/temirio.ini"
line="通知領域が見つかりません。通知領域が現れるまで、ホットキーだけで動作します。"

# Starts the program with no notification area and waits until it says it runs without one.
start() {
  LSAN_OPTIONS="${LSAN_OPTIONS:-}:fast_unwind_on_malloc=0" "$exe" 2>"$app/stderr" &
  program=$!
  wait_for 20 grep -qF "$line" "$app/stderr" || fail "no line on standard error without a tray"
}
stop() {
  kill -TERM "$program"
  wait "$program" || fail "the program ended with $?"
}

echo "a watcher and its host that start after the program get the icon"
start
start_watcher
start_host
wait_for 20 tip_is "Temirio(実行中)" || fail "the icon did not register with the host that came later"
echo "and its left button pauses there"
wait_for 10 host_draws_icon || fail "the later host did not draw the icon"
press_host_icon 1
wait_for 10 tip_is "Temirio(停止中)" || fail "the left button on the later host did not pause"
stop
kill "$host_pid" "$watcher_pid"
wait_for 10 eval '! bus_has org.kde.StatusNotifierWatcher' || fail "the watcher did not go"

echo "a host that registers with a watcher already there gets the icon"
start_watcher
start
host_registered && fail "a host was registered before the test started one"
start_host
wait_for 20 tip_is "Temirio(実行中)" || fail "the icon did not register with the host that registered later"
stop
echo PASS
