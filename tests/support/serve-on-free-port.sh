# shellcheck shell=bash
# Sourced by the scripts that show the web build to a browser.
# serve_on_free_port FOLDER LOG serves FOLDER over HTTP on 127.0.0.1 with
# python3's http.server in the background. Port 0 lets the system pick a free
# port, which the server prints in its first line. Sets server (its process id,
# for the caller to end) and port; returns 1, with the log printed, when no
# port shows within 10 s.
serve_on_free_port() {
  python3 -u -m http.server 0 --bind 127.0.0.1 --directory "$1" >"$2" 2>&1 &
  # shellcheck disable=SC2034  # the caller's
  server=$!
  port=""
  for _ in $(seq 100); do
    port=$(sed -n 's/.* port \([0-9]*\) .*/\1/p' "$2" | head -n 1)
    [ -n "$port" ] && return 0
    sleep 0.1
  done
  echo "the HTTP server did not start"
  cat "$2"
  return 1
}
