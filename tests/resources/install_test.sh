#!/usr/bin/env bash
# cmake --install into a temporary prefix, as a user or a package build does: every file in its
# place, the icons are the tray's camera, and the desktop entries, the metainfo file and the
# manual page pass the desktop's own validators.
set -euo pipefail
export LC_ALL=C.UTF-8
fail() { echo "FAIL: $*" >&2; exit 1; }
here=$TEMIRIO_SOURCE_DIR/tests/resources
prefix=$(mktemp -d)
work=$(mktemp -d)
trap 'rm -rf "$prefix" "$work"' EXIT

cmake --install "$TEMIRIO_BUILD_DIR" --prefix "$prefix" >/dev/null

echo "the files, and nothing else"
diff <(cd "$prefix" && find . -type f | sed 's|^\./||' | sort) <(sort "$here/installed_files.txt") \
  || fail "installed files differ from the list"
[ -x "$prefix/bin/temirio" ] || fail "the program is not executable"

echo "the icon at 32 and 64 pixels is the running camera of the tray, each pixel a block"
running=$TEMIRIO_SOURCE_DIR/resources/running.xpm
icons=$prefix/share/icons/hicolor
for size in 32 64; do
  png=$icons/${size}x${size}/apps/temirio.png
  [ "$(identify -format '%m %wx%h' "$png")" = "PNG ${size}x${size}" ] || fail "$png is no ${size}px PNG"
  convert "$running" -filter point -resize ${size}x${size} "$work/camera$size.png"
  differing=$(compare -metric AE "$png" "$work/camera$size.png" null: 2>&1 || true)
  [ "$differing" = 0 ] || fail "the ${size}px icon differs from the tray's camera in $differing pixels"
done

echo "the scalable icon draws the same camera"
rsvg-convert -w 32 -h 32 "$icons/scalable/apps/temirio.svg" -o "$work/svg.png"
convert "$work/svg.png" -background white -flatten "$work/svg-flat.png"
convert "$running" -background white -flatten "$work/camera-flat.png"
differing=$(compare -metric AE -fuzz 25% "$work/camera-flat.png" "$work/svg-flat.png" null: 2>&1 || true)
[ "$differing" -lt 103 ] 2>/dev/null || fail "the SVG at 32px differs from the camera in $differing of 1024 pixels"

echo "the desktop entries are valid and say what the menu shows"
entry=$prefix/share/applications/io.github.temirio.Temirio.desktop
autostart=$prefix/share/temirio/temirio-autostart.desktop
desktop-file-validate "$entry" "$autostart" || fail "desktop-file-validate refuses an entry"
for line in 'Name=Temirio' 'Categories=Utility;Graphics;' 'Exec=temirio' 'Icon=temirio'; do
  grep -qxF "$line" "$entry" || fail "the desktop entry lacks $line"
done
grep -qP '^Comment=.*[\p{Hiragana}\p{Katakana}\p{Han}]' "$entry" || fail "the comment is not Japanese"
grep -qxF 'Exec=temirio' "$autostart" || fail "the autostart entry does not start temirio"

echo "the metainfo file is valid, alone and with the entry and icons it names"
appstreamcli validate --no-net "$prefix/share/metainfo/io.github.temirio.Temirio.metainfo.xml" \
  || fail "appstreamcli refuses the metainfo file"
appstreamcli validate-tree --no-net "$prefix" || fail "appstreamcli refuses the installed tree"

echo "the manual page reads without warnings"
page=$(MANWIDTH=80 man --warnings -E UTF-8 -l "$prefix/share/man/man1/temirio.1.gz" 2>"$work/man.err")
[ ! -s "$work/man.err" ] || fail "man warns: $(cat "$work/man.err")"
grep -q 'temirio - resident screen-capture tool' <<<"$page" || fail "the manual page has no NAME line"
grep -q 'autostart' <<<"$page" || fail "the manual page does not tell of the autostart entry"
echo "PASS"
