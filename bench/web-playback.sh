#!/usr/bin/env bash
# Frames per second of the shipped demo played whole at 640x360 (or WxH): the
# web build in headless Chromium (WebGL 2 on SwiftShader, audio allowed
# without a click, frames paced by the browser as for a viewer: uncapped, the
# page queued frames faster than SwiftShader drew them and then stalled for
# seconds) next to the native player under Xvfb (SDL's disk audio driver),
# alternating, several rounds. Both print their --stats report at the end (the
# page on the console); the rate is all frames over all seconds on screen.
# Caution: headless Chromium here delivered animation frames about 1 s apart
# at 160x90, so a low web figure may be the browser's frame production rather
# than the drawing: read it as a lower bound.
# usage: bench/web-playback.sh [BUILD_DIR] [ROUNDS] [WxH]
set -euo pipefail
build=${1:-build}
rounds=${2:-3}
size=${3:-640x360}
player=$(cd "$build" && pwd)/demoplayer
root=$(cd "$(dirname "$0")/.." && pwd)
scratch=$(mktemp -d /tmp/demoplayer-web-playback-XXXXXX)
server="" browser=""
cleanup() {
  [ -n "$server" ] && kill "$server" 2>/dev/null || true
  [ -n "$browser" ] && kill "$browser" 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT
DEMO_WEB_BUILD=$(cd "$build" && pwd)/web "$root/tools/web.sh" --out "$scratch/web" >"$scratch/web-build.log" 2>&1 ||
  { cat "$scratch/web-build.log"; exit 1; }
# shellcheck source=tests/support/serve-on-free-port.sh
source "$root/tests/support/serve-on-free-port.sh"
# shellcheck source=tests/support/page-report.sh
source "$root/tests/support/page-report.sh"
serve_on_free_port "$scratch/web" "$scratch/server.log" || exit 1

web_round() {  # OUT: the page's report, once the demo has ended (at most 120 s)
  chromium --headless=new --use-angle=swiftshader --enable-unsafe-swiftshader --no-sandbox \
    --disable-background-networking --disable-component-update --disable-sync --disable-extensions \
    --no-first-run --no-default-browser-check --hide-scrollbars --force-device-scale-factor=1 \
    --autoplay-policy=no-user-gesture-required \
    --user-data-dir="$scratch/profile" --window-size="${size%x*},${size#*x}" --enable-logging=stderr --v=0 \
    "http://127.0.0.1:$port/index.html?size=$size" >"$scratch/chromium.log" 2>&1 &
  browser=$!
  page_report "$scratch/chromium.log" 1200 "$1"
}

for round in $(seq "$rounds"); do
  xvfb-run -a -s "-screen 0 1920x1080x24" env SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$scratch/audio.raw" \
    "$player" --windowed --size "$size" --stats 2>/dev/null >"$scratch/native-$round.txt"
  web_round "$scratch/web-$round.txt"
done
python3 - "$scratch" "$rounds" "$size" <<'PY'
import re, statistics, sys
folder, rounds, size = sys.argv[1], int(sys.argv[2]), sys.argv[3]
def rate(path):
    frames = seconds = 0.0
    for m in re.finditer(r"entry \d+ \S+: (\d+) frames, ([0-9.]+) fps", open(path).read()):
        frames += int(m.group(1))
        seconds += int(m.group(1)) / float(m.group(2))
    return frames / seconds if seconds else None
result = {"native": [], "web": []}
for round in range(1, rounds + 1):
    for kind in result:
        value = rate(f"{folder}/{kind}-{round}.txt")
        if value is not None:
            result[kind].append(value)
print(f"whole demo at {size}, {rounds} rounds")
for kind, values in result.items():
    if values:
        print(f"{kind}: min {min(values):.1f} fps  median {statistics.median(values):.1f} fps  ({len(values)} runs)")
    else:
        print(f"{kind}: no data")
if result["native"] and result["web"]:
    print(f"web / native (medians): {statistics.median(result['web']) / statistics.median(result['native']):.2f}")
PY
