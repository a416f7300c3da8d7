#!/bin/sh
# Renders one frame per second of the whole demo at 1920x1080 and tiles them,
# scaled down and labelled with their second, into one picture for checking
# the look by eye (default docs/contact-sheet.png).
# Usage: tools/contact-sheet.sh [build folder] [output.png]
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
out=${2:-$root/docs/contact-sheet.png}
player=$build/demoplayer
font=/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf
if [ ! -x "$player" ]; then
  echo "contact-sheet: $player not found; build the demoplayer target first" >&2
  exit 1
fi
for tool in ffmpeg ffprobe; do
  command -v "$tool" >/dev/null || { echo "contact-sheet: $tool not found (tools/install-deps.sh)" >&2; exit 1; }
done
[ -r "$font" ] || { echo "contact-sheet: $font not found (tools/install-deps.sh)" >&2; exit 1; }

scratch=$(mktemp -d /tmp/contact-sheet-XXXXXX)
trap 'rm -rf "$scratch"' EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

cd "$root"
SDL_VIDEODRIVER=offscreen "$player" --capture "$scratch/frames" --fps 1 --size 1920x1080 2>"$scratch/player.log" ||
  { cat "$scratch/player.log" >&2; echo "contact-sheet: the player failed" >&2; exit 1; }
count=$(find "$scratch/frames" -name '*.png' | wc -l)
[ "$count" -gt 0 ] || { echo "contact-sheet: the player wrote no frames" >&2; exit 1; }
columns=7
rows=$(((count + columns - 1) / columns))

# Frame k of the capture is second k; 320x180 tiles keep the sheet a few MB.
ffmpeg -v error -y -framerate 1 -i "$scratch/frames/%06d.png" \
  -vf "scale=320:180:flags=area,drawtext=fontfile=$font:text='%{eif\\:n\\:d} s':x=8:y=6:fontsize=16:fontcolor=white:borderw=2:bordercolor=black@0.8,tile=${columns}x${rows}:margin=6:padding=6:color=0x101014" \
  -frames:v 1 -update 1 -pix_fmt rgb24 "$scratch/sheet.png" ||
  { echo "contact-sheet: ffmpeg failed" >&2; exit 1; }
# Copied beside the target first, so an interrupted copy never looks complete.
mkdir -p "$(dirname "$out")"
part="$out.part-$$"
cp "$scratch/sheet.png" "$part" && mv "$part" "$out" || { rm -f "$part"; echo "contact-sheet: cannot write $out" >&2; exit 1; }
echo "$out: $count frames, $(ffprobe -v error -select_streams v:0 -show_entries stream=width,height -of csv=s=x:p=0 "$out")"
