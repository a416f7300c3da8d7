#!/bin/sh
# The drawing code built for the browser must keep to what Emscripten's
# OpenGL ES 3.0 header declares: compile it with em++ as the web build does.
# Exits 77 (skipped) without em++.
set -eu
source_dir=$1
command -v em++ >/dev/null 2>&1 || { echo "em++ (emscripten) is not installed"; exit 77; }
export NODE_PATH="${NODE_PATH:-/usr/share/nodejs}"
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
for file in drawing/DrawingGL.cpp drawing/DrawingGLES.cpp; do
  em++ -std=c++20 -Wall -Wextra -Werror -I"$source_dir" -c "$source_dir/$file" -o "$out/$(basename "$file").o"
done
