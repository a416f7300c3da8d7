#!/bin/sh
# Writes everything the generators make in data/: the soundtrack
# (data/ilyen.mp3, make_music) and the three scene documents (make_data).
# Usage: tools/generate-data.sh [build folder]
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
cmake --build "$build" --target make_music make_data -j2
"$build/tools/make_music" "$root/data/ilyen.mp3"
"$build/tools/make_data" "$root/data"
