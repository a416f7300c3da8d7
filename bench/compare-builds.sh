#!/usr/bin/env bash
# Two builds of the player side by side, alternated in one script so both
# see the same machine: the post-processing chain's time (bench/
# PostProcessBench's engine_ms) and the finale's median frame time at
# 1920x1080 under one Xvfb (--stats, from 30 s to 33 s), both on the same
# data folder. Prints each round and the ratio NEW/OLD as min and median.
# usage: bench/compare-builds.sh OLD_BUILD_DIR NEW_BUILD_DIR [ROUNDS] [DATA_DIR]
set -euo pipefail
if [ $# -lt 2 ]; then
  echo "usage: bench/compare-builds.sh OLD_BUILD_DIR NEW_BUILD_DIR [ROUNDS] [DATA_DIR]" >&2
  exit 2
fi
old=$(cd "$1" && pwd)
new=$(cd "$2" && pwd)
rounds=${3:-5}
cd "$(dirname "$0")/.."
data=$(cd "${4:-data}" && pwd)
scratch=$(mktemp -d /tmp/demoplayer-compare-XXXXXX)
trap 'rm -rf "$scratch"' EXIT
export XDG_CACHE_HOME=$scratch/cache  # never the user's remembered render size

for round in $(seq "$rounds"); do
  for which in old new; do
    build=$old
    [ "$which" = new ] && build=$new
    if [ -x "$build/bench/PostProcessBench" ]; then
      ms=$("$build/bench/PostProcessBench" 2>/dev/null | grep -o 'engine_ms=[0-9.]*' | cut -d= -f2 || true)
      echo "postprocess $which ${ms:-none}" | tee -a "$scratch/results"
    fi
  done
done

xvfb-run -a -s "-screen 0 1920x1080x24" env SDL_AUDIODRIVER=dummy bash -c '
  for round in $(seq "$1"); do
    for which in old new; do
      build=$2
      [ "$which" = new ] && build=$3
      ms=$("$build/demoplayer" --data "$4" --windowed --size 1920x1080 --from 30 --to 33 --stats 2>/dev/null |
           grep -o "median [0-9.]* ms" | head -1 | cut -d" " -f2 || true)
      echo "frame $which ${ms:-none}"
    done
  done' _ "$rounds" "$old" "$new" "$data" | tee -a "$scratch/results"

python3 - "$scratch/results" <<'PY'
import statistics, sys
rows = {}
for line in open(sys.argv[1]):
    kind, which, value = line.split()
    if value != "none":
        rows.setdefault(kind, {}).setdefault(which, []).append(float(value))
for kind, runs in rows.items():
    pairs = list(zip(runs.get("old", []), runs.get("new", [])))
    if not pairs:
        print(f"{kind}: no data")
        continue
    ratios = [new / old for old, new in pairs]
    print(f"{kind} new/old: min {min(ratios):.3f}  median {statistics.median(ratios):.3f}  ({len(ratios)} rounds)")
PY
