#!/usr/bin/env bash
# Sets up, builds and plays the demo. On a machine without a display it
# renders the demo to a video file instead.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)" --target demoplayer

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec build/demoplayer "$@"
fi

mkdir -p out
video=out/demo.mp4
echo "No display found: rendering the demo to $video instead (640x360, 25 fps, with music)."
echo "On a CPU renderer this takes a few minutes."
build/demoplayer --capture "$video" --fps 25 --size 640x360 2>out/demo.log
echo "Done: $(pwd)/$video (log: out/demo.log)"
