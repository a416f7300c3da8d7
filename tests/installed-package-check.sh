#!/usr/bin/env bash
# The Debian package as a user gets it: built with cpack, unpacked into a
# scratch root with dpkg -x, and its player run with --check from a folder
# that holds no data, so it must find the data it installed.
# usage: installed-package-check.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
for tool in cpack dpkg-deb dpkg-shlibdeps; do
  command -v "$tool" >/dev/null || { echo "$tool is not installed"; exit 77; }
done
scratch=$(mktemp -d /tmp/demoplayer-package-XXXXXX)
trap 'rm -rf "$scratch"' EXIT
(cd "$scratch" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/out" >/dev/null)
package=$(ls "$scratch"/out/*.deb)
dpkg-deb --field "$package" Package Version Depends
dpkg -x "$package" "$scratch/root"
mkdir "$scratch/elsewhere"
cd "$scratch/elsewhere"
SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy "$scratch/root/usr/bin/demoplayer" --check --size 64x36 >check.out
grep -q "^OK (0 error lines)$" check.out
grep -q "share/demoplayer/data/end.grf: loaded" check.out
echo "installed package: --check OK from $(pwd)"
