#!/usr/bin/env bash
# Start-up to the first frame, in two parts.
#
# engine: the player's engine against the bare-GL reference doing the same GL
# work (BareStartupBench replaying the trace StartupBench writes), each in a
# fresh process, alternately, with Mesa's shader cache cold (disabled) and
# warm (a private cache both have filled). Prints each pair and, per cache
# state, the ratio engine / bare as min and median of the rounds: wall time to
# the first frame, the CPU time of all threads over it (steadier on a shared
# machine), the window and the rest.
#
# ladder: the player itself under Xvfb (1920x1080), its default start (the
# render size from the size ladder) against a start with --size at the size
# the ladder chose, alternately; time to the first frame on screen as its
# --stats reports it, with the ladder's remembered choice warm (in the cache
# folder) and cold (none: it measures). Mesa's shader cache is warm for all.
# Prints default / --size as min and median; the target is 1.25 warm.
#
#   bench/startup.sh [--rounds N] [--only engine|ladder] [BUILD_DIR]
#                                   (default 5 rounds, both parts, build/)
set -euo pipefail
cd "$(dirname "$0")/.."

rounds=5
build=build
only=
while [ $# -gt 0 ]; do
  case "$1" in
    --rounds) rounds="$2"; shift 2 ;;
    --only) only="$2"; shift 2 ;;
    -h|--help) sed -n '2,20p' "$0"; exit 0 ;;
    -*) echo "startup.sh: unknown option $1" >&2; exit 2 ;;
    *) build="$1"; shift ;;
  esac
done
case "$rounds" in ''|*[!0-9]*|0) echo "startup.sh: --rounds takes a whole number above 0" >&2; exit 2 ;; esac
case "$only" in ''|engine|ladder) ;; *) echo "startup.sh: --only takes engine or ladder" >&2; exit 2 ;; esac
[ -d "$build" ] || { echo "startup.sh: no build folder $build" >&2; exit 1; }
build=$(cd "$build" && pwd)
engine=$build/bench/StartupBench
bare=$build/bench/BareStartupBench
player=$build/demoplayer
programs=()
[ "$only" != ladder ] && programs+=("$engine" "$bare")
[ "$only" != engine ] && programs+=("$player")
for program in "${programs[@]}"; do
  if [ ! -x "$program" ]; then echo "startup.sh: no $program (build the player and the benchmarks first)" >&2; exit 1; fi
done
if [ "$only" != engine ] && ! command -v Xvfb >/dev/null; then
  echo "startup.sh: the ladder part needs Xvfb (tools/install-deps.sh --tests)" >&2; exit 1
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/startup.XXXXXX")
xvfb=
cleanup() {
  if [ -n "$xvfb" ]; then kill "$xvfb" 2>/dev/null || true; wait "$xvfb" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

engine_part() {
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
unset SDL_VIDEODRIVER
}

# One player start: prints the milliseconds to its first frame on screen.
first_frame() {  # cache-folder [options]
  local cache=$1; shift
  env -u SDL_VIDEODRIVER -u WAYLAND_DISPLAY DISPLAY=":$display" XDG_CACHE_HOME="$cache" \
    MESA_SHADER_CACHE_DISABLE=false MESA_SHADER_CACHE_DIR="$work/mesa" \
    "$player" --mute --stats --to 0.2 "$@" 2>"$work/player.err" >"$work/player.out" \
    || { echo "startup.sh: the player failed:" >&2; cat "$work/player.err" >&2; exit 1; }
  sed -n 's/^first frame on screen \([0-9.]*\) ms after the start$/\1/p' "$work/player.out"
}

ladder_part() {
  # One X server for every start, on a display number it picks itself.
  exec 3>"$work/display"
  Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 2>/dev/null &
  xvfb=$!
  exec 3>&-
  for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
  display=$(cat "$work/display")
  [ -n "$display" ] || { echo "startup.sh: Xvfb did not start" >&2; exit 1; }

  # A first start fills Mesa's shader cache and the ladder's warm cache, and
  # says which size the ladder chose.
  first_frame "$work/warm" >/dev/null
  size=$(sed -n 's/^render size \([0-9]*x[0-9]*\)$/\1/p' "$work/player.out")
  echo "the ladder chose $size; --size $size is the reference"
  : >"$work/ladder"
  for round in $(seq "$rounds"); do
    if [ $((round % 2)) = 1 ]; then order="warm size cold"; else order="cold size warm"; fi
    for who in $order; do
      case $who in
        warm) ms=$(first_frame "$work/warm") ;;
        cold) rm -rf "$work/cold"; ms=$(first_frame "$work/cold") ;;
        size) ms=$(first_frame "$work/none" --size "$size") ;;
      esac
      [ -n "$ms" ] || { echo "startup.sh: no first-frame time from the player ($who)" >&2; exit 1; }
      echo "$round $who $ms" >>"$work/ladder"
      echo "round $round $who: first frame on screen after $ms ms"
    done
  done
  python3 - "$work/ladder" <<'EOF'
import statistics, sys
rows = [line.split() for line in open(sys.argv[1])]
times = {}
for r, who, ms in rows:
    times.setdefault(r, {})[who] = float(ms)
for cache in ("warm", "cold"):
    ratios = [t[cache] / t["size"] for t in times.values() if cache in t and "size" in t]
    print(f"ladder {cache:4} default/--size  min {min(ratios):.2f}  median {statistics.median(ratios):.2f}"
          f"  ({len(ratios)} rounds)")
for who in ("size", "warm", "cold"):
    values = [t[who] for t in times.values() if who in t]
    print(f"first frame {who:4} ms  min {min(values):.0f}  median {statistics.median(values):.0f}")
EOF
}

[ "$only" != ladder ] && engine_part
[ "$only" != engine ] && ladder_part
exit 0
