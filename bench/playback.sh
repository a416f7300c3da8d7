#!/usr/bin/env bash
# Real-time playback, as a viewer gets it: the player under Xvfb with SDL's
# disk audio driver plays from 9.5 s to 18.5 s (both cuts) with --stats,
# several times. Per cut it reports the first frame of the entry against that
# entry's median frame time in the same run (the warm-up before the time base
# should keep it near 1), and the music's measured offset (demo time of the
# first sample handed to the device minus its stream position and 10 s).
# usage: bench/playback.sh [BUILD_DIR] [ROUNDS] [WxH]
set -euo pipefail
build=${1:-build}
rounds=${2:-5}
size=${3:-640x360}
player=$(cd "$build" && pwd)/demoplayer
cd "$(dirname "$0")/.."
scratch=$(mktemp -d /tmp/demoplayer-playback-XXXXXX)
trap 'rm -rf "$scratch"' EXIT
for round in $(seq "$rounds"); do
  xvfb-run -a -s "-screen 0 1920x1080x24" env SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$scratch/audio.raw" \
    "$player" --windowed --size "$size" --from 9.5 --to 18.5 --stats 2>/dev/null >"$scratch/stats-$round.txt"
done
python3 - "$scratch" "$rounds" "$size" <<'PY'
import re, statistics, sys
folder, rounds, size = sys.argv[1], int(sys.argv[2]), sys.argv[3]
cuts = {1: [], 2: []}
offsets = []
for round in range(1, rounds + 1):
    text = open(f"{folder}/stats-{round}.txt").read()
    for entry in cuts:
        m = re.search(rf"entry {entry} \S+: .*median ([0-9.]+) ms.*first ([0-9.]+) ms", text)
        if m:
            cuts[entry].append(float(m.group(2)) / float(m.group(1)))
    m = re.search(r"offset ([+-][0-9.]+) ms", text)
    if m:
        offsets.append(float(m.group(1)))
def line(name, values, unit=""):
    if not values:
        print(f"{name}: no data")
        return
    print(f"{name}: min {min(values):.2f}{unit}  median {statistics.median(values):.2f}{unit}  "
          f"max {max(values):.2f}{unit}  ({len(values)} runs)")
print(f"playback at {size}, {rounds} runs")
line("first frame / median, cut at 10 s (entry 1)", cuts[1], "x")
line("first frame / median, cut at 17.37 s (entry 2)", cuts[2], "x")
line("music offset", offsets, " ms")
PY
