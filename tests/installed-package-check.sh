#!/usr/bin/env bash
# The Debian package as a user gets it: built with cpack, unpacked into a
# scratch root with dpkg -x, and its player run with --check from a folder
# that holds no data, so it must find the data it installed. It must also
# show up as a desktop program: in the games section, with a valid menu entry
# whose program and icon it installs, a manual page and a copyright file.
# usage: installed-package-check.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
for tool in cpack dpkg-deb dpkg-shlibdeps desktop-file-validate; do
  command -v "$tool" >/dev/null || { echo "$tool is not installed"; exit 77; }
done
scratch=$(mktemp -d /tmp/demoplayer-package-XXXXXX)
trap 'rm -rf "$scratch"' EXIT
(cd "$scratch" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/out" >/dev/null)
package=$(ls "$scratch"/out/*.deb)
dpkg-deb --field "$package" Package Version Section Depends
dpkg -x "$package" "$scratch/root"
root=$scratch/root
fail() { echo "installed package: $*" >&2; exit 1; }

[ "$(dpkg-deb --field "$package" Section)" = games ] || fail "Section is not games"

copyright=$root/usr/share/doc/demoplayer/copyright
[ -f "$copyright" ] || fail "no $copyright"
head -1 "$copyright" | grep -qx "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" ||
  fail "the copyright file is not in the machine-readable format"
{ grep -q "^Files: \*$" "$copyright" && grep -q "^License: ." "$copyright"; } || fail "the copyright file names no licence"

desktop=$root/usr/share/applications/demoplayer.desktop
[ -f "$desktop" ] || fail "no $desktop"
desktop-file-validate "$desktop" || fail "desktop-file-validate refuses the menu entry"
program=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$desktop")
[ -x "$root/usr/bin/$program" ] || fail "the menu entry runs '$program', which the package does not install"
icon=$(sed -n 's/^Icon=//p' "$desktop")
icon_file=$root/usr/share/icons/hicolor/256x256/apps/$icon.png
[ -f "$icon_file" ] || fail "no icon $icon_file"
# A 256x256 PNG that is not one flat colour: a frame of the demo.
python3 - "$icon_file" <<'PY' || fail "the icon is not a 256x256 picture of the demo"
import struct, sys, zlib
data = open(sys.argv[1], "rb").read()
assert data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG"
width, height = struct.unpack(">II", data[16:24])
assert (width, height) == (256, 256), (width, height)
chunks, at = b"", 8
while at < len(data):
    length, kind = struct.unpack(">I4s", data[at:at + 8])
    if kind == b"IDAT":
        chunks += data[at + 8:at + 8 + length]
    at += 12 + length
assert len(set(zlib.decompress(chunks))) > 16, "one flat colour"
PY

manual=$root/usr/share/man/man6/demoplayer.6.gz
[ -f "$manual" ] || fail "no manual page $manual"
# It is the help text: every option --help names is in it, and man reads it
# without a warning.
page=$(zcat "$manual" | sed 's/\\-/-/g')
for option in $("$root/usr/bin/demoplayer" --help | grep -o -- '--[a-z][a-z-]*' | sort -u); do
  grep -q -- "$option" <<<"$page" || fail "the manual page lacks $option"
done
if command -v man >/dev/null; then
  warnings=$(MANWIDTH=80 man --warnings -l "$manual" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "man warns about the manual page: $warnings"
fi
echo "installed package: Section games, copyright file, menu entry, icon and manual page OK"

mkdir "$scratch/elsewhere"
cd "$scratch/elsewhere"
SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy "$root/usr/bin/demoplayer" --check --size 64x36 >check.out
grep -q "^OK (0 error lines)$" check.out
grep -q "share/demoplayer/data/end.grf: loaded" check.out
echo "installed package: --check OK from $(pwd)"
