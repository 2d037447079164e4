#!/usr/bin/env bash
# cpack -G DEB builds the Debian package: its control fields (dependencies found by
# dpkg-shlibdeps, the recommended font and xdg-utils) and its files under /usr.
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
[ "$(field Recommends)" = "fonts-ipafont-gothic | fonts-noto-cjk | fonts-vlgothic, xdg-utils" ] \
  || fail "Recommends is '$(field Recommends)'"

echo "files"
dpkg-deb -c "$deb"
diff <(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $NF}' | sed 's|^\./usr/||' | sort) \
  <(sort "$here/installed_files.txt") || fail "the package's files differ from the list"

echo "the program in a release package is stripped"
if [ "$TEMIRIO_BUILD_TYPE" != Debug ]; then
  dpkg-deb -x "$deb" "$out/root"
  file "$out/root/usr/bin/temirio" | grep -q ', stripped' || fail "not stripped: $(file "$out/root/usr/bin/temirio")"
fi
echo "PASS"
