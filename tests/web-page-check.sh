#!/usr/bin/env bash
# The web build against the native player: out/web built from the demo's
# documents, stubs and music is served on 127.0.0.1, headless Chromium (WebGL 2
# on SwiftShader) screenshots ?t=T&size=WxH, and each screenshot is compared
# with `demoplayer --frame T --size WxH` from the same documents. They must
# agree within the tolerance below (two different rasterisers: llvmpipe and
# SwiftShader); the native frame with the glow switched off in the blend stub
# must not, so a lost post-process fails. Then the page as a player, in a
# headed Chromium under Xvfb (tests/web-player-check.py: controls, keys,
# fullscreen, the end and replay, resizing, a lost and restored context, the
# music in step with the picture, the on-screen display, the GPU time per pass).
# usage: tests/web-page-check.sh BUILD_DIR   (exit 77: no em++ or chromium)
set -euo pipefail
build=$(cd "$1" && pwd)
root=$(cd "$(dirname "$0")/.." && pwd)
for tool in em++ chromium; do
  if ! command -v "$tool" >/dev/null; then
    echo "$tool is not installed (tools/install-deps.sh --tests): skipped"
    exit 77
  fi
done
# The tolerance, on the mean absolute RGB difference of 8x8 block averages
# (0-255; see tests/support/png_difference.py): web against native must stay
# within it, web against native with the glow off must not.
MAX_BLOCKS=${MAX_BLOCKS:-3.0}

scratch=$(mktemp -d /tmp/demoplayer-web-XXXXXX)
server=""
cleanup() {
  [ -n "$server" ] && kill "$server" 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT

mkdir -p "$scratch/data" "$scratch/data-noglow"
cp "$root"/data/*.grf "$scratch/data/"
cp -r "$root/data/engine" "$scratch/data/"
cp -r "$scratch/data/." "$scratch/data-noglow/"
cp "$root"/data/*.mp3 "$scratch/data/"
sed -i 's/sharp + glow \* 0\.85/sharp + glow * 0.0/' "$scratch/data-noglow/engine/postproc-gaussianblur-blend.shader"
grep -q 'glow \* 0\.0' "$scratch/data-noglow/engine/postproc-gaussianblur-blend.shader"

DEMO_WEB_BUILD="$build/web" "$root/tools/web.sh" --data "$scratch/data" --out "$scratch/web" >"$scratch/web-build.log" 2>&1 ||
  { cat "$scratch/web-build.log"; exit 1; }

# shellcheck source=tests/support/serve-on-free-port.sh
source "$root/tests/support/serve-on-free-port.sh"
serve_on_free_port "$scratch/web" "$scratch/server.log" || exit 1

screenshot() {  # URL W H OUT
  chromium --headless=new --use-angle=swiftshader --enable-unsafe-swiftshader --no-sandbox \
    --disable-background-networking --disable-component-update --disable-sync --disable-extensions \
    --disable-default-apps --no-first-run --no-default-browser-check --metrics-recording-only \
    --hide-scrollbars --force-device-scale-factor=1 --user-data-dir="$scratch/profile" \
    --window-size="$2,$3" --virtual-time-budget=60000 --screenshot="$4" "$1" >"$scratch/chromium.log" 2>&1 ||
    { cat "$scratch/chromium.log"; return 1; }
}

failures=0
# A bad parameter: one message on the page (and the console), nothing played.
chromium --headless=new --use-angle=swiftshader --enable-unsafe-swiftshader --no-sandbox \
  --disable-background-networking --disable-component-update --disable-sync --disable-extensions \
  --no-first-run --no-default-browser-check --user-data-dir="$scratch/profile" --virtual-time-budget=60000 \
  --dump-dom "http://127.0.0.1:$port/index.html?size=640&t=3" >"$scratch/dom.html" 2>"$scratch/chromium.log" || true
expected="demoplayer: bad value for size: '640' (WxH, each from 16 to 8192)"
if grep -qF "<div id=\"message\" class=\"error\">$expected</div>" "$scratch/dom.html"; then
  echo "?size=640&t=3: the page says \"$expected\": ok"
else
  echo "?size=640&t=3: the page does not say \"$expected\": FAILED"
  grep -o '<div id="overlay".*</div>' "$scratch/dom.html" || true
  failures=$((failures + 1))
fi
# One frame of each scene, where the glow is strong.
for case in "8.0 320x180" "16.0 320x180" "40.0 320x180"; do
  read -r t size <<<"$case"
  w=${size%x*} h=${size#*x}
  "$build/demoplayer" --data "$scratch/data" --frame "$t" --size "$size" --out "$scratch/native.png"
  "$build/demoplayer" --data "$scratch/data-noglow" --frame "$t" --size "$size" --out "$scratch/noglow.png"
  screenshot "http://127.0.0.1:$port/index.html?t=$t&size=$size" "$w" "$h" "$scratch/web.png"
  web=$(python3 "$root/tests/support/png_difference.py" "$scratch/web.png" "$scratch/native.png")
  off=$(python3 "$root/tests/support/png_difference.py" "$scratch/web.png" "$scratch/noglow.png")
  read -r _ _ _ web_blocks _ _ <<<"$web"
  read -r _ _ _ off_blocks _ _ <<<"$off"
  verdict=ok
  if ! python3 -c "import sys; w, o, l = map(float, sys.argv[1:]); sys.exit(0 if w <= l < o else 1)" \
       "$web_blocks" "$off_blocks" "$MAX_BLOCKS"; then
    verdict=FAILED
    failures=$((failures + 1))
    mkdir -p "$build/web-page-check"
    cp "$scratch/web.png" "$build/web-page-check/web-$t.png"
    cp "$scratch/native.png" "$build/web-page-check/native-$t.png"
  fi
  echo "t=$t $size: web vs native: $web; vs native with the glow off: $off; $verdict"
done
if command -v xvfb-run >/dev/null; then
  xvfb-run -a -s "-screen 0 1280x1024x24" python3 "$root/tests/web-player-check.py" \
    "http://127.0.0.1:$port/index.html?start=9&stats" "$scratch" "$build/demoplayer" "$scratch/data" ||
    failures=$((failures + 1))
else
  echo "the page as a player: xvfb-run is not installed (tools/install-deps.sh --tests): not checked"
fi
[ "$failures" -eq 0 ]
