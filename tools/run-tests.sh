#!/usr/bin/env bash
# Sets up, builds and runs every test: the unit and GL tests, the same tests
# under AddressSanitizer and UndefinedBehaviorSanitizer, and the fuzzers.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh --tests
jobs=$(nproc)

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$jobs"
(cd build && ctest --no-tests=error --output-on-failure -j"$jobs")

cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DDEMO_SANITIZE=ON -DDEMO_BENCH=OFF >/dev/null
cmake --build build-asan -j"$jobs" --target engine_tests
(cd build-asan && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
   LSAN_OPTIONS=suppressions="$PWD/../tests/lsan.supp" \
   UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 ctest --no-tests=error --output-on-failure -j"$jobs")

if [ -f tests/fuzz/CMakeLists.txt ]; then
  CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDEMO_FUZZ=ON \
    -DDEMO_BENCH=OFF >/dev/null
  cmake --build build-fuzz -j"$jobs" --target fuzzers
  # Each fuzzer runs every seed and kept input of its minimised corpus once
  # (what earlier campaigns reached), then 10,000 new inputs (documents,
  # each rendered, 2,000).
  . tests/fuzz/options.sh
  for fuzzer in build-fuzz/tests/fuzz/fuzz_*; do
    name=$(basename "$fuzzer")
    target=${name#fuzz_}
    work=build-fuzz/corpus/$name
    seeds=build-fuzz/seeds/$name
    rm -rf "$work" "$seeds"
    mkdir -p "$work" "$seeds"
    fuzz_seeds "$target" "$seeds"
    read -r -a options <<< "$(fuzz_options "$target")"
    new=10000
    if [ "$target" = document ]; then new=2000; fi
    runs=$(($(ls "$seeds" | wc -l) + $(ls tests/fuzz/corpus/"$target" | wc -l) + new))
    echo "== $name: $runs runs"
    "$fuzzer" -runs="$runs" -timeout=20 -rss_limit_mb=2048 -print_final_stats=1 "${options[@]}" \
      "$work" tests/fuzz/corpus/"$target" "$seeds" 2>&1 | tail -n 15
  done
fi
echo "All tests passed."
