#!/usr/bin/env bash
# A desktop whose notification area starts late: the program says on standard error that it
# runs with hotkeys only, then takes up the tray once it is there. Runs with TEMIRIO_TRAY=none.
set -euo pipefail
. "$TEMIRIO_SOURCE_DIR/tests/support/desktop.sh"
make_app_folder
printf '[Operate]\r\nMouse=1\r\n' >"$app/temirio.ini"
line="通知領域が見つかりません。通知領域が現れるまで、ホットキーだけで動作します。"

"$exe" 2>"$app/stderr" &
program=$!
sleep 2
grep -qF "$line" "$app/stderr" && fail "the line came before the program had waited a few seconds"
wait_for 15 grep -qF "$line" "$app/stderr" || fail "no line on standard error without a tray"
[ "$(grep -cF "$line" "$app/stderr")" -eq 1 ] || fail "the line came more than once"
kill -0 "$program" || fail "the program ended without a tray"

echo "a tray that starts later takes the icon up"
trayer --edge bottom --align right --widthtype request --height 32 --SetDockType true \
  --transparent false --tint 0xc0c0c0 >/dev/null 2>&1 &
wait_for 15 icon_embedded || fail "the icon did not go into the tray that started later"
kill -TERM "$program"
wait "$program" || fail "the program ended with $?"
echo PASS
