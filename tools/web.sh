#!/usr/bin/env bash
# Builds the web version: out/web/ gets index.html, demoplayer.js and .wasm
# (compiled with Emscripten's em++ into build-web/, through ccache when it is
# there) and the data folder packed by Emscripten's file packager
# (demodata.js and .data). Serve the folder over HTTP and open index.html;
# ?size=WxH, ?t=SECONDS and ?start=SECONDS as the page describes.
# usage: tools/web.sh [--data DIR] [--out DIR]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
data=$root/data
out=$root/out/web
usage() { echo "usage: tools/web.sh [--data DIR] [--out DIR]" >&2; exit 2; }
while [ $# -gt 0 ]; do
  case "$1" in
    --data) [ $# -ge 2 ] || usage; data=$2; shift 2 ;;
    --out) [ $# -ge 2 ] || usage; out=$2; shift 2 ;;
    -h|--help) echo "usage: tools/web.sh [--data DIR] [--out DIR]"; exit 0 ;;
    *) echo "tools/web.sh: unknown argument $1" >&2; usage ;;
  esac
done
if [ ! -d "$data" ] || ! ls "$data"/*.grf >/dev/null 2>&1; then
  echo "tools/web.sh: $data holds no scene documents (*.grf); give the data folder with --data DIR" >&2
  exit 1
fi
"$root/tools/install-deps.sh" --web
# Debian's Emscripten finds its JavaScript modules there.
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}
emscripten=$(em-config EMSCRIPTEN_ROOT)
build=${DEMO_WEB_BUILD:-$root/build-web}
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
emcmake cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release "${launcher[@]}" >/dev/null
cmake --build "$build" -j"$(nproc)" --target demoplayer

mkdir -p "$out"
out=$(cd "$out" && pwd)
data=$(cd "$data" && pwd)
# Every file is written beside its final name and renamed into place, so an
# interrupted build never leaves a page that looks complete but is not.
staging=$(mktemp -d "$out/.staging-XXXXXX")
trap 'rm -rf "$staging"' EXIT
# The packager reminds us to link with -sFORCE_FILESYSTEM, which CMakeLists.txt
# does: that one line is left out, any other message passes.
(cd "$staging" && python3 "$emscripten/tools/file_packager.py" demodata.data --preload "$data@/data" \
   --js-output=demodata.js 2>&1 >/dev/null | { grep -v -F 'Remember to build the main file with `-sFORCE_FILESYSTEM`' || true; } >&2)
cp "$build/demoplayer.js" "$build/demoplayer.wasm" "$root/platform/web/index.html" "$staging/"
for file in demodata.data demodata.js demoplayer.wasm demoplayer.js index.html; do
  mv -f "$staging/$file" "$out/$file"
done
echo "$out: serve it (python3 -m http.server -b 127.0.0.1 -d $out) and open http://127.0.0.1:8000/"
