#!/bin/sh
# Renders the README's pictures of the scenes (docs/frame-*.png): each frame
# at 1920x1080, as a viewer sees it, scaled down to 640x360.
# Usage: tools/readme-frames.sh [build folder]
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
player=$build/demoplayer
if [ ! -x "$player" ]; then
  echo "readme-frames: $player not found; build the demoplayer target first" >&2
  exit 1
fi
command -v ffmpeg >/dev/null || { echo "readme-frames: ffmpeg not found (tools/install-deps.sh)" >&2; exit 1; }
scratch=$(mktemp -d /tmp/readme-frames-XXXXXX)
trap 'rm -rf "$scratch"' EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
cd "$root"
for entry in megtolt:8.5 megpirosodik:16.5 end:25 end-gold:41; do
  name=${entry%%:*} time=${entry#*:}
  SDL_VIDEODRIVER=offscreen "$player" --frame "$time" --out "$scratch/$name.png" --size 1920x1080 >/dev/null 2>&1 ||
    { echo "readme-frames: the player failed at $time s" >&2; exit 1; }
  ffmpeg -v error -y -i "$scratch/$name.png" -vf scale=640:360:flags=area -pix_fmt rgb24 "$scratch/$name-small.png" ||
    { echo "readme-frames: ffmpeg failed on $name" >&2; exit 1; }
  cp "$scratch/$name-small.png" "docs/frame-$name.png.part" && mv "docs/frame-$name.png.part" "docs/frame-$name.png"
  echo "docs/frame-$name.png ($time s)"
done
