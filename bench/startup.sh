#!/usr/bin/env bash
# Start-up to the first frame, the player's engine against the bare-GL
# reference doing the same GL work (BareStartupBench replaying the trace
# StartupBench writes), each in a fresh process, alternately, with Mesa's
# shader cache cold (disabled) and warm (a private cache both have filled).
# Prints each pair and, per cache state, the ratio engine ÷ bare as min and
# median of the rounds: wall time to the first frame, the CPU time of all
# threads over it (steadier on a shared machine), the window and the rest.
#
#   bench/startup.sh [--rounds N] [BUILD_DIR]     (default 5 rounds, build/)
set -euo pipefail
cd "$(dirname "$0")/.."

rounds=5
build=build
while [ $# -gt 0 ]; do
  case "$1" in
    --rounds) rounds="$2"; shift 2 ;;
    -h|--help) sed -n '2,9p' "$0"; exit 0 ;;
    -*) echo "startup.sh: unknown option $1" >&2; exit 2 ;;
    *) build="$1"; shift ;;
  esac
done
case "$rounds" in ''|*[!0-9]*|0) echo "startup.sh: --rounds takes a whole number above 0" >&2; exit 2 ;; esac
engine=$build/bench/StartupBench
bare=$build/bench/BareStartupBench
for program in "$engine" "$bare"; do
  if [ ! -x "$program" ]; then echo "startup.sh: no $program (build the benchmarks first)" >&2; exit 1; fi
done

work=$(mktemp -d "${TMPDIR:-/tmp}/startup.XXXXXX")
trap 'rm -rf "$work"' EXIT
trace=$work/trace
results=$work/results
export SDL_VIDEODRIVER=offscreen

# One run: prints "<total> <cpu> <window> <rest>" in ms: wall time to the first
# frame, CPU time of all threads over it, the window's part, the rest.
run() {  # program cache
  local out=$work/out.json
  local settings=(-u STARTUP_TRACE)
  if [ "$1" = "$bare" ]; then settings=(STARTUP_TRACE="$trace"); fi
  if [ "$2" = cold ]; then
    settings+=(MESA_SHADER_CACHE_DISABLE=true)
  else
    settings+=(MESA_SHADER_CACHE_DISABLE=false MESA_SHADER_CACHE_DIR="$work/cache")
  fi
  env "${settings[@]}" "$1" --benchmark_filter='StartupToFirstFrame' --benchmark_format=json >"$out" 2>/dev/null
  python3 - "$out" <<'EOF'
import json, sys
run = json.load(open(sys.argv[1]))["benchmarks"][0]
if run.get("error_occurred"):
    sys.exit("startup.sh: " + run.get("error_message", "the benchmark failed"))
print(run["total"], run["cpuTotal"], run["window"], run["total"] - run["window"])
EOF
}

# The trace, written once by an engine run that also fills the warm cache; the
# timed engine runs below write none (its writing is not the engine's cost).
MESA_SHADER_CACHE_DISABLE=false MESA_SHADER_CACHE_DIR=$work/cache STARTUP_TRACE=$trace "$engine" \
  --benchmark_filter='StartupToFirstFrame' --benchmark_format=json >/dev/null 2>&1 \
  || { echo "startup.sh: the engine's start-up failed" >&2; exit 1; }

: >"$results"
for round in $(seq "$rounds"); do
  for cache in cold warm; do
    # Alternate which goes first, so neither always meets a cooler machine.
    if [ $((round % 2)) = 1 ]; then order="engine bare"; else order="bare engine"; fi
    for who in $order; do
      if [ $who = engine ]; then line=$(run "$engine" $cache); else line=$(run "$bare" $cache); fi
      echo "$cache $round $who $line" >>"$results"
      echo "round $round $cache $who: total/cpu/window/rest ms $line"
    done
  done
done

python3 - "$results" <<'EOF'
import statistics, sys
rows = [line.split() for line in open(sys.argv[1])]
for cache in ("cold", "warm"):
    times = {}
    for c, r, who, *figures in rows:
        if c == cache:
            times.setdefault(r, {})[who] = [float(f) for f in figures]
    for index, part in enumerate(("total", "cpu total", "window", "after the window")):
        ratios = [t["engine"][index] / t["bare"][index] for t in times.values() if "engine" in t and "bare" in t]
        print(f"{cache:4} {part:17} engine/bare  min {min(ratios):.2f}  median {statistics.median(ratios):.2f}"
              f"  ({len(ratios)} rounds)")
EOF
