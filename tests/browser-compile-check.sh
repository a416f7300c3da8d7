#!/bin/sh
# The files only the web build compiles (the browser's platform layer, the web
# player, and the drawing code against Emscripten's OpenGL ES 3.0 header) are
# built by nothing else in a normal run: compile them with em++ as the web
# build does (CMakeLists.txt, the EMSCRIPTEN branch), so a change in shared
# code that breaks them fails here. Compile only, no link.
# Exits 77 (skipped) without em++.
set -eu
source_dir=$(cd "$1" && pwd)
command -v em++ >/dev/null 2>&1 || { echo "em++ (emscripten) is not installed"; exit 77; }
export NODE_PATH="${NODE_PATH:-/usr/share/nodejs}"
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
# RapidJSON is header-only: the host's copy, without the rest of /usr/include.
mkdir "$out/include"
ln -s /usr/include/rapidjson "$out/include/rapidjson"

cd "$source_dir"
failed=
count=0
for file in drawing/DrawingGL.cpp drawing/DrawingGLES.cpp platform/web/*.cpp driver/web/*.cpp; do
  [ -f "$file" ] || { echo "missing: $file"; failed="$failed $file"; continue; }
  count=$((count + 1))
  if ! em++ -std=c++20 -Wall -Wextra -Werror -fexceptions -DDEMO_INSTALLED_DATA='"/data"' \
       -I"$source_dir" -isystem "$out/include" \
       -c "$file" -o "$out/$(echo "$file" | tr / _).o"; then
    failed="$failed $file"
  fi
done
if [ -n "$failed" ]; then
  echo "does not compile for the browser:$failed"
  exit 1
fi
echo "compiled $count files for the browser"
