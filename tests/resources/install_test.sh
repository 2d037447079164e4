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

echo "the install works after a build of the program alone, as tools/run does it"
# What the build made for the install alone is gone, as in a folder where only the program
# was built; the build of the program makes it again.
built=$TEMIRIO_BUILD_DIR/resources
rm -f "$built"/icons/*/temirio.png "$built"/*.gz
cmake --build "$TEMIRIO_BUILD_DIR" --target temirio >"$work/build.log" 2>&1 \
  || { cat "$work/build.log"; fail "building the program failed"; }
cmake --install "$TEMIRIO_BUILD_DIR" --prefix "$prefix" >"$work/install.log" 2>&1 \
  || { cat "$work/install.log"; fail "cmake --install failed after a build of the program"; }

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
# KWin gives the screen to the program whose entry's Exec is its own path and lists the
# interface.
for line in 'Name=Temirio' 'Categories=Utility;Graphics;' "Exec=$prefix/bin/temirio" 'Icon=temirio' \
  'X-KDE-DBUS-Restricted-Interfaces=org.kde.KWin.ScreenShot2'; do
  grep -qxF "$line" "$entry" || fail "the desktop entry lacks $line"
done
grep -qP '^Comment=.*[\p{Hiragana}\p{Katakana}\p{Han}]' "$entry" || fail "the comment is not Japanese"
grep -qxF 'Exec=temirio' "$autostart" || fail "the autostart entry does not start temirio"
# Left behind in ~/.config/autostart after the package is removed, an entry must not fail at
# every log-in: the session skips it when its TryExec is not found.
for file in "$entry" "$autostart"; do
  grep -qxF 'TryExec=temirio' "$file" || fail "$(basename "$file") has no TryExec"
done

echo "the metainfo file is valid, alone and with the entry and icons it names"
appstreamcli validate --no-net "$prefix/share/metainfo/io.github.temirio.Temirio.metainfo.xml" \
  || fail "appstreamcli refuses the metainfo file"
appstreamcli validate-tree --no-net "$prefix" || fail "appstreamcli refuses the installed tree"

echo "the manual pages read without warnings, the English one in any locale"
english=$prefix/share/man/man1/temirio.1.gz
japanese=$prefix/share/man/ja/man1/temirio.1.gz
page=$(MANWIDTH=80 man --warnings -E UTF-8 -l "$english" 2>"$work/man.err")
[ ! -s "$work/man.err" ] || fail "man warns: $(cat "$work/man.err")"
grep -q 'temirio - resident screen-capture tool' <<<"$page" || fail "the manual page has no NAME line"
grep -q 'autostart' <<<"$page" || fail "the manual page does not tell of the autostart entry"
# Under the C locale man renders ASCII: a character it cannot show leaves a hole.
page=$(LANG=C LC_ALL=C MANWIDTH=80 man --warnings -l "$english" 2>"$work/man.err")
[ ! -s "$work/man.err" ] || fail "man warns under LANG=C: $(cat "$work/man.err")"
! grep -nE '""|\(\)|\( *\)' <<<"$page" || fail "the English page has empty quotes under LANG=C"
LC_ALL=C grep -q '[^ -~]' <<<"$page" && fail "the English page has characters that ASCII lacks"
page=$(MANWIDTH=80 man --warnings -E UTF-8 -l "$japanese" 2>"$work/man.err")
[ ! -s "$work/man.err" ] || fail "man warns on the Japanese page: $(cat "$work/man.err")"
grep -q 'temirio - X11 デスクトップに常駐する画面キャプチャ ツール' <<<"$page" \
  || fail "the Japanese page has no NAME line"
for name in 設定 終了 ヘルプ temirio-autostart.desktop '$XDG_CONFIG_HOME/temirio/temirio.ini'; do
  grep -qF "$name" <<<"$page" || fail "the Japanese page does not tell of $name"
done
echo "PASS"
