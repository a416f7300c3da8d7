#!/usr/bin/env bash
# Sets up, builds and runs every test: the unit and GL tests, the same tests
# under AddressSanitizer and UndefinedBehaviorSanitizer, and the fuzzers.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh --tests
jobs=$(nproc)

# A new build folder is made with Ninja; one made earlier keeps its generator.
configure() {
  local folder=$1
  shift
  if [ -f "$folder/CMakeCache.txt" ]; then
    cmake -S . -B "$folder" "$@" >/dev/null
  else
    cmake -S . -B "$folder" -G Ninja "$@" >/dev/null
  fi
}

# The plain build: everything (player, package files, tools, benchmarks,
# tests), and every test, the end-to-end runs and the web page's among them.
configure build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$jobs"
(cd build && ctest --no-tests=error --output-on-failure -j"$jobs")

# The sanitizer build: the tests and the player they run, under
# AddressSanitizer and UndefinedBehaviorSanitizer, every test but the
# comparisons of the shipped demo's pictures with the golden ones (the
# player's and the ES backend's), whose code runs here through the
# end-to-end, frame, reload and restart tests, and the two fault rows that
# wait out the capture's 30 s encoder deadline, whose pipe writes and group
# kill run here through the captures interrupted by signals; the browser's
# compile and the package checks are the plain build's alone
# (tests/CMakeLists.txt).
configure build-asan -DCMAKE_BUILD_TYPE=Debug -DDEMO_SANITIZE=ON -DDEMO_BENCH=OFF
cmake --build build-asan -j"$jobs" --target engine_tests
(cd build-asan && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
   LSAN_OPTIONS=suppressions="$PWD/../tests/lsan.supp" \
   UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 ctest --no-tests=error --output-on-failure -j"$jobs" \
   -E '^(DemoDataTest\.FramesMatchTheGoldenPictures|GLESFrameTest\..*|.*gives_up_after_30_s.*)$')

if [ -f tests/fuzz/CMakeLists.txt ]; then
  CC=clang CXX=clang++ configure build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDEMO_FUZZ=ON -DDEMO_BENCH=OFF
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
