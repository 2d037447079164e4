#!/usr/bin/env bash
# The icon's window in an XEmbed tray: it shares the display's default colormap, and with ICON=1
# the capturing picture is seen during a capture, but not in it nor in a capture soon after.
set -euo pipefail
. "$TEMIRIO_SOURCE_DIR/tests/support/desktop.sh"
make_app_folder
samples=$app/samples
mkdir "$samples"

# A wave file of silence, sparse so that it costs no disk: reading and decoding its 100 MB
# holds the capture open for a while after the grab.
le32() {
  local v=$1 i
  for i in 0 8 16 24; do printf "\\x$(printf %02x $(((v >> i) & 255)))"; done
}
wave=$app/long.wav
bytes=$((600 * 44100 * 4))
{
  printf 'RIFF'; le32 $((36 + bytes)); printf 'WAVEfmt '; le32 16
  printf '\x01\x00\x02\x00'; le32 44100; le32 $((44100 * 4)); printf '\x04\x00\x10\x00'
  printf 'data'; le32 "$bytes"
} >"$wave"
truncate -s $((44 + bytes)) "$wave"

cat >"$app/temirio.ini" <<INI
[HotKey]
DeskCapt=Ctrl+Alt+A
[Prop]
SaveType=BMP
SaveFileName=shot
SavePath=$shots
WaveFile=$wave
Print=0
ICON=1
Color=4
[Operate]
Mouse=1
INI
started=$SECONDS
SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=/dev/null "$exe" 2>"$app/stderr" &
wait_for 15 icon_embedded || fail "no icon in the tray"
icon=$(tray_icon_window)

echo "the icon window uses the default colormap"
colormap() { xwininfo -id "$1" | awk '/Colormap:/ { print $2 }'; }
[ "$(colormap "$icon")" = "$(colormap "$(xwininfo -root | awk '/Window id:/ { print $4 }')")" ] ||
  fail "the icon window has a colormap of its own ($(colormap "$icon"))"

echo "the capturing picture: up while the capture runs, about 300 ms at least, not in the capture"
now_ms() { echo $(($(date +%s%N) / 1000000)); }
yellow() { convert "xwd:$samples/$1.xwd" txt:- 2>/dev/null | grep -ci yellow || true; }
# Each sample is the icon window at a moment, with whether the capture's file was there yet. The
# sampler runs until told to stop, once the running picture is seen back after the capture.
stop=$app/stop-sampling
sample_until_stopped() {
  local deadline=$((SECONDS + 30)) at
  until [ -e "$stop" ] || [ $SECONDS -ge $deadline ]; do
    at=$(now_ms)
    xwd -id "$icon" -silent >"$samples/$at.xwd"
    [ -e "$shots/shot1.bmp" ] && echo "$at file" || echo "$at none"
  done >"$samples/index"
}
sample_until_stopped &
sampler=$!
wait_for 10 test -s "$samples/index" || fail "the sampler took no sample"
pressed=$(now_ms)
xdotool key ctrl+alt+a
wait_for 15 test -s "$shots/shot1.bmp" || fail "the hotkey gave no file"
# The file's last bytes come before the picture goes back: wait for the icon without yellow.
wait_for 15 icon_lacks yellow || fail "the running picture did not come back"
# The samples end on one taken after the running picture was seen back.
back=$(now_ms)
sampled_since() { [ "$(tail -n 1 "$samples/index" | cut -d' ' -f1)" -gt "$1" ]; }
wait_for 10 sampled_since "$back" || fail "the sampler stopped"
touch "$stop"
wait "$sampler"

seen_before_file=0 last_yellow=0 last_sample=0
while read -r at file; do
  last_sample=$at
  [ "$(yellow "$at")" -gt 20 ] || continue
  last_yellow=$at
  [ "$file" = none ] && seen_before_file=1
done <"$samples/index"
[ $seen_before_file -eq 1 ] || fail "the capturing picture was not on the screen before the capture was saved"
[ $((last_yellow - pressed)) -ge 250 ] ||
  fail "the capturing picture was gone $((last_yellow - pressed)) ms after the press"
[ "$last_yellow" -lt "$last_sample" ] || fail "the running picture did not come back"
[ "$(icon_pixels yellow)" -eq 0 ] || fail "the icon stays yellow"

read -r x y < <(tray_icon_centre)
yellow_in_capture() {
  convert "$shots/$1" -crop "16x16+$((x - 8))+$((y - 8))" +repage txt:- | grep -ci yellow || true
}
in_capture=$(yellow_in_capture shot1.bmp)
[ "$in_capture" -eq 0 ] || fail "the capturing picture is in the capture ($in_capture yellow pixels)"

echo "two captures in quick succession: the second grabs while the first one's picture would be up"
# The sound is decoded by now, so the first capture is over long before its picture's 300 ms.
xdotool key ctrl+alt+a ctrl+alt+a
wait_for 10 test -s "$shots/shot3.bmp" || fail "the second of two quick captures gave no file"
for shot in shot2.bmp shot3.bmp; do
  in_capture=$(yellow_in_capture "$shot")
  [ "$in_capture" -eq 0 ] || fail "the capturing picture is in $shot ($in_capture yellow pixels)"
done

echo "with a tray there, nothing is said about a missing one"
sleep $((started + 7 - SECONDS > 0 ? started + 7 - SECONDS : 0))
grep -F "通知領域が見つかりません" "$app/stderr" && fail "a missing tray was reported although one is there"
echo PASS
