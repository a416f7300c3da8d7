#!/usr/bin/env bash
# The page against the native player on the same renderer: under one Xvfb,
# headed Chromium draws WebGL 2 through ANGLE on the Mesa GL (llvmpipe) the
# native player uses, and paces animation frames as for a viewer. Each round
# plays the end scene at WxH from 40 s to the end in the page (?start=40,
# audio allowed without a click) and natively (--windowed --from 40 --stats,
# SDL's disk audio driver), alternating, so both sides share the machine's
# noise. Prints each pair with the load average, then web/native as min and
# median over the rounds, and the worst frame against the median frame.
# usage: bench/web-vs-native.sh [BUILD_DIR] [ROUNDS] [WxH]
#   DEMO_WEB_OUT=DIR: a page folder already built by tools/web.sh (else built
#   from BUILD_DIR/web into a scratch folder)
set -euo pipefail
build=${1:-build}
rounds=${2:-5}
size=${3:-640x360}
root=$(cd "$(dirname "$0")/.." && pwd)
if [ -z "${WEB_VS_NATIVE_DISPLAY:-}" ]; then
  # One X server for every run of both sides.
  exec xvfb-run -a -s "-screen 0 1280x1024x24" env WEB_VS_NATIVE_DISPLAY=1 "$0" "$@"
fi
player=$(cd "$build" && pwd)/demoplayer
scratch=$(mktemp -d /tmp/demoplayer-web-vs-native-XXXXXX)
server="" browser=""
cleanup() {
  [ -n "$browser" ] && kill "$browser" 2>/dev/null || true
  [ -n "$server" ] && kill "$server" 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
web=${DEMO_WEB_OUT:-}
if [ -z "$web" ]; then
  web=$scratch/web
  DEMO_WEB_BUILD=$(cd "$build" && pwd)/web "$root/tools/web.sh" --out "$web" >"$scratch/web-build.log" 2>&1 ||
    { cat "$scratch/web-build.log"; exit 1; }
fi
# shellcheck source=tests/support/serve-on-free-port.sh
source "$root/tests/support/serve-on-free-port.sh"
# shellcheck source=tests/support/page-report.sh
source "$root/tests/support/page-report.sh"
serve_on_free_port "$web" "$scratch/server.log" || exit 1

web_round() {  # OUT: the page's console report, once the demo has ended (at most 180 s)
  rm -rf "$scratch/profile"
  chromium --use-angle=gl --ignore-gpu-blocklist --no-sandbox \
    --disable-background-networking --disable-component-update --disable-sync --disable-extensions \
    --no-first-run --no-default-browser-check --force-device-scale-factor=1 --window-position=0,0 \
    --autoplay-policy=no-user-gesture-required --user-data-dir="$scratch/profile" \
    --window-size="${size%x*},${size#*x}" --enable-logging=stderr --v=0 \
    --app="http://127.0.0.1:$port/index.html?size=$size&start=40" >"$scratch/chromium.log" 2>&1 &
  browser=$!
  page_report "$scratch/chromium.log" 1800 "$1"
}

for round in $(seq "$rounds"); do
  read -r load _ </proc/loadavg
  SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$scratch/audio.raw" \
    "$player" --windowed --size "$size" --from 40 --stats 2>/dev/null >"$scratch/native-$round.txt" || true
  web_round "$scratch/web-$round.txt"
  read -r load_after _ </proc/loadavg
  python3 - "$scratch" "$round" "$load" "$load_after" <<'PY'
import re, sys
folder, round_, before, after = sys.argv[1:5]
LINE = re.compile(r"entry 2 \S+: (\d+) frames, ([0-9.]+) fps, frame time median ([0-9.]+) ms, "
                  r"95% [0-9.]+ ms, worst ([0-9.]+) ms, first ([0-9.]+) ms")
parts = []
for kind in ("native", "web"):
    m = LINE.search(open(f"{folder}/{kind}-{round_}.txt").read())
    parts.append(f"{kind} {m.group(2)} fps (median {m.group(3)} ms, worst {m.group(4)} ms, first {m.group(5)} ms)"
                 if m else f"{kind}: no report")
print(f"round {round_}: " + "; ".join(parts) + f"; load average {before} -> {after}", flush=True)
PY
done
python3 - "$scratch" "$rounds" "$size" <<'PY'
import re, statistics, sys
folder, rounds, size = sys.argv[1], int(sys.argv[2]), sys.argv[3]
LINE = re.compile(r"entry 2 \S+: (\d+) frames, ([0-9.]+) fps, frame time median ([0-9.]+) ms, "
                  r"95% [0-9.]+ ms, worst ([0-9.]+) ms")
ratios, worst = [], {"native": [], "web": []}
for round_ in range(1, rounds + 1):
    found = {}
    for kind in worst:
        m = LINE.search(open(f"{folder}/{kind}-{round_}.txt").read())
        if m:
            found[kind] = float(m.group(2))
            worst[kind].append(float(m.group(4)) / float(m.group(3)))
    if len(found) == 2:
        ratios.append(found["web"] / found["native"])
print(f"end scene from 40 s at {size}, {rounds} rounds")
if ratios:
    print(f"web / native fps: min {min(ratios):.2f}  median {statistics.median(ratios):.2f}  "
          f"({', '.join(f'{r:.2f}' for r in ratios)})")
else:
    print("web / native fps: no complete pair")
for kind, values in worst.items():
    if values:
        print(f"{kind} worst frame / median frame: min {min(values):.1f}  median {statistics.median(values):.1f}")
sys.exit(0 if ratios else 1)
PY
