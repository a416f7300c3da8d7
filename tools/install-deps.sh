#!/usr/bin/env bash
# Installs the Debian packages that building and playing the demo need (ffmpeg
# and a font for captures and tools/contact-sheet.sh among them); with
# --web what building the web version needs (Emscripten); with --tests also
# the test toolchain (Ninja, compilers for the sanitizer and fuzzer builds,
# GoogleTest, Benchmark, Xvfb, glslang, lame, the packaging tools and the
# menu entry's checker, Graphviz to lay out --graph's output, and Emscripten
# and Chromium for the web page's test).
set -euo pipefail
packages=(
  build-essential cmake pkg-config
  libsdl2-dev libglew-dev rapidjson-dev libmpg123-dev libpng-dev
  libstb-dev fonts-dejavu-core  # the on-screen text's font, baked at build time; captions of the contact sheet
  libegl-mesa0 libgl1-mesa-dri libgl-dev libegl-dev
  ffmpeg help2man
)
case "${1:-}" in
  "") ;;
  --web) packages+=(emscripten python3) ;;
  --tests)
    packages+=(
      ninja-build clang libclang-rt-14-dev
      libgtest-dev libgmock-dev libbenchmark-dev
      xvfb xauth libxtst6 python3 glslang-tools lame dpkg-dev graphviz desktop-file-utils
      emscripten chromium
    ) ;;
  *) echo "usage: tools/install-deps.sh [--web | --tests]" >&2; exit 2 ;;
esac
missing=()
for p in "${packages[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo_cmd=""
  [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
  $sudo_cmd apt-get update -q
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
