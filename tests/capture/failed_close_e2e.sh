#!/usr/bin/env bash
# Told to end while its settings cannot be written (the settings file on a disk that is full):
# the program says why on standard error, shows its box for a bounded time only, ends at once at
# a second signal, and its exit status tells that the settings were lost. With room on the disk
# the same end writes them and exits 0.
set -euo pipefail
. "$TEMIRIO_SOURCE_DIR/tests/support/desktop.sh"
[ "$(id -u)" -eq 0 ] || { echo "SKIPPED: mounting a small disk needs root"; exit 0; }
make_app_folder
disk=$(mktemp -d)
mount -t tmpfs -o size=64k,mode=0755 tmpfs "$disk" || { rmdir "$disk"; echo "SKIPPED: mounting a tmpfs was refused"; exit 0; }
# KILL: a program that failed this test must not outlive it.
trap 'kill -KILL $(jobs -p) 2>/dev/null || true; wait; umount -l "$disk"; rm -rf "$app" "$disk"' EXIT
# The settings file beside the program is a link to a file on the small disk.
printf '[Prop]\nSaveFileName=kept\n[Operate]\nMouse=1\n' >"$disk/temirio.ini"
ln -s "$disk/temirio.ini" "$app/temirio.ini"
head -c 1M /dev/zero >"$disk/filler" 2>/dev/null || true

start() {
  "$exe" 2>"$app/stderr" &
  program=$!
  wait_for 15 icon_embedded || fail "no icon in the tray"
}
status_of() {
  set +e
  wait "$program"
  status=$?
  set -e
}

echo "SIGTERM with a full disk: the error on standard error, the box, and a second SIGTERM ends at once"
start
kill -TERM "$program"
wait_for 15 grep -q '^temirio: .* に書き込めません' "$app/stderr" ||
  fail "the error did not reach standard error: $(cat "$app/stderr")"
wait_for 15 has_window_named Temirio || fail "no box for the failed save"
kill -TERM "$program"
wait_for 3 ended "$program" || fail "the second SIGTERM did not end the program"
status_of
[ "$status" -eq 1 ] || fail "a failed closing save: exit status $status"

echo "one SIGTERM with a full disk: the box goes by itself and the program ends with status 1"
start
began=$SECONDS
kill -TERM "$program"
wait_for 15 has_window_named Temirio || fail "no box for the failed save"
wait_for 30 ended "$program" || fail "the box of the failed save kept the program from ending"
status_of
echo "  ended after $((SECONDS - began)) s"
[ "$status" -eq 1 ] || fail "a failed closing save: exit status $status"

echo "with room on the disk: SIGTERM writes the settings and ends with status 0"
rm "$disk/filler"
start
kill -TERM "$program"
wait_for 15 ended "$program" || fail "SIGTERM did not end the program"
status_of
[ "$status" -eq 0 ] || fail "a closing save that worked: exit status $status"
grep -q '^SaveFileName=kept' "$disk/temirio.ini" || fail "the settings were not written"
echo PASS
