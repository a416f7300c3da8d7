# shellcheck shell=bash
# Sourced by the scripts that play the web build in Chromium.
# page_report LOG TENTHS OUT waits up to TENTHS tenths of a second for the
# page's closing report (its "music: " line) in Chromium's LOG, ends the
# browser whose process id the caller keeps in browser (its exit trap can end
# it too while this waits), and writes the page's console lines to OUT.
page_report() {
  for _ in $(seq "$2"); do
    grep -q '"music: ' "$1" && break
    sleep 0.1
  done
  if [ -n "${browser:-}" ]; then
    kill "$browser" 2>/dev/null || true
    wait "$browser" 2>/dev/null || true
  fi
  browser=""
  sed -n 's/.*CONSOLE[^"]*"\(.*\)", source.*/\1/p' "$1" >"$3"
}
