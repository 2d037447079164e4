#!/usr/bin/env bash
# cpack -G DEB builds the Debian package: its control fields (dependencies found by
# dpkg-shlibdeps, the Japanese font and Qt's translation, xdg-utils recommended), its files under
# /usr, a binary built with Debian's hardening, and lintian finds no error or warning in it.
set -euo pipefail
export LC_ALL=C.UTF-8
fail() { echo "FAIL: $*" >&2; exit 1; }
here=$TEMIRIO_SOURCE_DIR/tests/resources
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

cpack --config "$TEMIRIO_BUILD_DIR/CPackConfig.cmake" -G DEB -B "$out" >"$out/cpack.log" 2>&1 \
  || { cat "$out/cpack.log"; fail "cpack failed"; }
packages=("$out"/temirio_*.deb)
[ ${#packages[@]} -eq 1 ] && [ -f "${packages[0]}" ] || fail "no single temirio .deb in $(ls "$out")"
deb=${packages[0]}

echo "control fields"
dpkg-deb -I "$deb"
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = temirio ] || fail "package name"
[ "$(field Section)" = graphics ] || fail "section"
depends=$(field Depends)
for library in libqt6widgets6 libqt6printsupport6 libjpeg62-turbo libsdl2-2.0-0 libxcb1 libc6; do
  grep -q "\b$library\b" <<<"$depends" || fail "Depends lacks $library: $depends"
done
# Without a font that has its characters every text is a row of boxes; Qt's own texts come
# from its translation; a Wayland session needs Qt's Wayland platform, and sway's key bindings
# dbus-send.
[[ "$depends" == "fonts-ipafont-gothic | fonts-japanese-gothic, qt6-translations-l10n, qt6-wayland, dbus-bin, "* ]] \
  || fail "Depends lacks the font, the translation, Qt's Wayland platform or dbus-send: $depends"
[ "$(field Recommends)" = xdg-utils ] || fail "Recommends is '$(field Recommends)'"
shown=$(grep -oP '<string>Ver \K[0-9.]+' "$TEMIRIO_SOURCE_DIR/resources/forms/Unit2.ui")
[ "$(field Version)" = "$shown" ] || fail "version $(field Version), the about page shows $shown"
[[ "$(field Maintainer)" =~ ^[^\<]+\ \<[^@\>]+@[^\>]+\>$ ]] || fail "maintainer '$(field Maintainer)' has no address"

echo "files"
dpkg-deb -c "$deb"
diff <(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $NF}' | sed 's|^\./usr/||' | sort) \
  <(sort "$here/installed_files.txt") || fail "the package's files differ from the list"

echo "the licence and the changelog, where Debian keeps them"
dpkg-deb -x "$deb" "$out/root"
doc=$out/root/usr/share/doc/temirio
grep -qx 'License: Expat' "$doc/copyright" || fail "the copyright file names no MIT (Expat) licence"
zcat "$doc/changelog.gz" | head -1 | grep -qx "temirio ($(field Version)) unstable; urgency=medium" \
  || fail "the changelog does not start with this version: $(zcat "$doc/changelog.gz" | head -1)"

if [ "$TEMIRIO_BUILD_TYPE" != Debug ]; then
  echo "the program in a release package is stripped"
  program=$out/root/usr/bin/temirio
  file "$program" | grep -q ', stripped' || fail "not stripped: $(file "$program")"
fi
# A sanitizer or debug build goes without Debian's hardening.
if [ "$TEMIRIO_HARDENED" = ON ]; then
  echo "the program is built with Debian's hardening"
  program=$out/root/usr/bin/temirio
  # Read whole: grep -q would end the pipe early and readelf would fail under pipefail.
  grep -q GNU_RELRO <<<"$(readelf -lW "$program")" || fail "no read-only relocations (relro)"
  grep -qE 'BIND_NOW|FLAGS_1.*NOW' <<<"$(readelf -dW "$program")" \
    || fail "relocations not bound at start (bindnow)"
  grep -qE '__[a-z]+_chk@' <<<"$(readelf --dyn-syms -W "$program")" || fail "no fortified functions"
fi

echo "the desktop entry names the packaged program, as KWin matches it"
dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/share/applications/io.github.temirio.Temirio.desktop |
  grep -qxF 'Exec=/usr/bin/temirio' || fail "the packaged entry's Exec is not /usr/bin/temirio"

echo "lintian finds no error or warning"
lintian --pedantic --display-info --fail-on error,warning "$deb" 2>&1 | tee "$out/lintian.log" \
  || fail "lintian: $(grep -E '^[EW]:' "$out/lintian.log")"
! grep -E '^[EW]:' "$out/lintian.log" || fail "lintian reports errors or warnings"
echo "PASS"
