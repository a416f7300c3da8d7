#!/usr/bin/env bash
# A fuzzing campaign: builds the libFuzzer targets (build-fuzz/, clang), then
# runs each target in turn for N minutes (or until R executions) on its kept
# corpus, merges what it found back into tests/fuzz/corpus/<target>/ as a
# minimised set, and prints executions, speed, coverage, peak memory and
# findings. Findings (crashing, leaking, hanging or memory-hungry inputs) are
# kept under build-fuzz/findings/<target>/.
#
#   tools/fuzz.sh [--minutes N] [--runs R] [--no-build] [target...]
#   (targets: loader stub mp3 document; default all; --no-build runs the fuzzers as last built)
#
# Runs one fuzzer process at a time; prefix with `nice -n 19` on a shared machine.
set -euo pipefail
cd "$(dirname "$0")/.."
. tests/fuzz/options.sh

minutes=10
runs=-1
build=1
targets=()
while [ $# -gt 0 ]; do
  case "$1" in
    --minutes) minutes="$2"; shift 2 ;;
    --runs) runs="$2"; shift 2 ;;
    --no-build) build=0; shift ;;
    -h|--help) sed -n '2,13p' "$0"; exit 0 ;;
    -*) echo "fuzz.sh: unknown option $1" >&2; exit 2 ;;
    *) targets+=("$1"); shift ;;
  esac
done
if [ ${#targets[@]} -eq 0 ]; then targets=(loader stub mp3 document); fi

if [ $build = 1 ]; then
  if [ ! -f build-fuzz/CMakeCache.txt ]; then
    CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDEMO_FUZZ=ON -DDEMO_BENCH=OFF \
      >/dev/null
  fi
  cmake --build build-fuzz -j2 --target fuzzers >/dev/null
fi

status=0
for target in "${targets[@]}"; do
  fuzzer=build-fuzz/tests/fuzz/fuzz_$target
  if [ ! -x "$fuzzer" ]; then echo "fuzz.sh: no target $target" >&2; exit 2; fi
  corpus=tests/fuzz/corpus/$target
  findings=build-fuzz/findings/$target
  work=$(mktemp -d "${TMPDIR:-/tmp}/fuzz-$target.XXXXXX")
  mkdir -p "$corpus" "$findings"
  log=build-fuzz/findings/$target.log
  stamp=$(mktemp "${TMPDIR:-/tmp}/fuzz-$target-stamp.XXXXXX")

  read -r -a options <<< "$(fuzz_options "$target")"
  # The seeds are read, and counted first when minimising, so that the kept
  # corpus holds only what they do not already reach.
  seeds=$(mktemp -d "${TMPDIR:-/tmp}/fuzz-$target-seeds.XXXXXX")
  fuzz_seeds "$target" "$seeds"

  # New inputs go to the work folder; the kept corpus and the seeds are read.
  seconds=$((minutes * 60))
  set +e
  "$fuzzer" -max_total_time="$seconds" -runs="$runs" -timeout=20 -rss_limit_mb=2048 -print_final_stats=1 \
    "${options[@]}" -artifact_prefix="$findings/" "$work" "$corpus" "$seeds" >"$log" 2>&1
  code=$?
  set -e

  # Minimise: the smallest set of inputs reaching every edge that the seeds,
  # the old and the new inputs reach (not every hit count: that kept ten
  # times the inputs), less the seeds themselves.
  merged=$(mktemp -d "${TMPDIR:-/tmp}/fuzz-$target-merged.XXXXXX")
  cp "$seeds"/* "$merged"/
  "$fuzzer" -merge=1 -use_counters=0 -timeout=20 -rss_limit_mb=2048 "${options[@]}" "$merged" "$corpus" "$work" >/dev/null 2>&1 || true
  for seed in "$seeds"/*; do rm -f "$merged/$(basename "$seed")"; done
  if [ -n "$(ls -A "$merged")" ]; then
    rm -rf "$corpus"
    mkdir -p "$corpus"
    cp "$merged"/* "$corpus"/
  fi
  rm -rf "$work" "$merged" "$seeds"

  executions=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  speed=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -n 1)
  rss=$(sed -n 's/^stat::peak_rss_mb: *//p' "$log" | tail -n 1)
  coverage=$(grep -o 'cov: [0-9]* ft: [0-9]*' "$log" | tail -n 1)
  found=$(find "$findings" -maxdepth 1 -type f -newer "$stamp" \( -name 'crash-*' -o -name 'leak-*' -o -name 'timeout-*' \
            -o -name 'oom-*' -o -name 'slow-unit-*' \) | wc -l)
  rm -f "$stamp"
  printf '%-9s %s executions (%s/s), %s, peak RSS %s MB, corpus %s files (%s), findings %s, exit %s\n' \
    "$target" "${executions:-?}" "${speed:-?}" "${coverage:-no coverage line}" "${rss:-?}" \
    "$(ls "$corpus" | wc -l)" "$(du -sh "$corpus" | cut -f1)" "$found" "$code"
  if [ "$found" -gt 0 ] || [ "$code" -ne 0 ]; then
    echo "  see $log and $findings/" >&2
    status=1
  fi
done
exit $status
