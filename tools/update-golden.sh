#!/bin/sh
# Regenerates the golden pictures of tests/demo/DemoDataTest.cpp from the current
# data: run it on purpose after changing the scenes, then look at every
# picture before committing. Usage: tools/update-golden.sh [build folder]
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
player=$build/demoplayer
if [ ! -x "$player" ]; then
  echo "update-golden: $player not found; build the demoplayer target first" >&2
  exit 1
fi
cd "$root"
grep -v '^#' tests/golden/frames.txt | while read -r name time; do
  [ -n "$name" ] || continue
  echo "$name ($time s)"
  SDL_VIDEODRIVER=offscreen "$player" --frame "$time" --out "tests/golden/$name.png" --size 320x180 > /dev/null 2>&1 ||
    { echo "update-golden: the player failed at $time s" >&2; exit 1; }
done
