#!/usr/bin/env bash
# What the resident program costs while nobody uses it: the wake-ups of all its threads (context
# switches) and its own memory, in the minute after the start and in the minute after a few 8-bit
# captures (the depth that looks up the largest nearest-colour index, which lies in the
# executable's read-only pages, clean and shared with the file). Its own memory is what no other
# process shares and only it can give back: its anonymous pages (Pss_Anon) and the pages it has
# written (Private_Dirty), and the shared memory it has mapped in whole (RssShmem: the grabber's
# segment, which stays attached at rest with its pages given back). The proportional set size
# (PSS), which also counts its share of the libraries' file pages, is given beside them for the
# record. Run it on a virtual desktop with TEMIRIO_BINARY set; tools/bench does. Takes about two
# and a half minutes.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../tests/support/desktop.sh"
make_app_folder
# The program's copy is written out first, as an installed program is: the page cache's dirty
# pages of a file just written would count as the program's own (Private_Dirty) until written back.
sync "$exe"
cat >"$app/temirio.ini" <<INI
[HotKey]
DeskCapt=Ctrl+Alt+A
[Prop]
SaveType=BMP
SaveFileName=shot
SavePath=$shots
Print=0
ICON=0
Color=2
[Operate]
Mouse=1
INI

"$exe" &
program=$!
wait_for 15 icon_embedded || fail "no icon in the tray"

switches() {
  cat /proc/$program/task/*/status | awk '/ctxt_switches/ { sum += $2 } END { print sum }'
}
# The figure of one field of the program's smaps_rollup, in MB.
rollup_mb() { awk -v field="$1:" '$1 == field { printf "%.1f", $2 / 1024 }' /proc/$program/smaps_rollup; }
shmem_mb() { awk '$1 == "RssShmem:" { printf "%.1f", $2 / 1024 }' /proc/$program/status; }
# Counts the wake-ups over 50 s, then waits until a minute and 5 s have passed since the start of
# the quiet time, when the program has given back what it no longer needs, and reports both.
quiet_minute() {
  local what=$1 before after
  sleep 5
  before=$(switches)
  sleep 50
  after=$(switches)
  sleep 10
  printf '%-18s wake-ups in 50 s: %3d   a minute later: Pss_Anon %5s MB  Private_Dirty %5s MB  RssShmem %5s MB  PSS %5s MB\n' \
    "$what" $((after - before)) "$(rollup_mb Pss_Anon)" "$(rollup_mb Private_Dirty)" "$(shmem_mb)" \
    "$(rollup_mb Pss)"
}

quiet_minute "after the start"
for _ in 1 2 3 4 5; do
  xdotool key ctrl+alt+a
  sleep 0.3
done
wait_for 10 bash -c "[ \$(ls '$shots' | wc -l) -eq 5 ]" || fail "the captures were not all saved"
quiet_minute "after 5 captures"
