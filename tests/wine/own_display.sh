#!/usr/bin/env bash
# Runs a command on an X display of its own and stops the display when the command ends.
# Usage: own_display.sh WIDTHxHEIGHT COMMAND [ARGS...]
#
# Xvfb picks a free display number itself and names it (-displayfd), so tests starting side by side never
# take the same number, as two `xvfb-run -a` may. The server never resets: an X server that resets when
# its last client leaves drops the connections it has accepted but not yet set up.
set -euo pipefail
size=$1
shift
number_file=$(mktemp "${TMPDIR:-/tmp}/brenvik-display.XXXXXX")
Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp -noreset 3>"$number_file" >/dev/null 2>&1 &
server=$!
stop_display() {
  kill "$server" 2>/dev/null || true
  wait "$server" 2>/dev/null || true
  rm -f "$number_file"
}
trap stop_display EXIT
# Xvfb writes the number once it accepts clients.
for _ in $(seq 200); do
  [[ $(cat "$number_file") == *[0-9]* ]] && break
  kill -0 "$server" 2>/dev/null || { echo "FAIL: Xvfb did not start" >&2; exit 1; }
  sleep 0.05
done
[[ $(cat "$number_file") == *[0-9]* ]] || { echo "FAIL: Xvfb named no display within 10 seconds" >&2; exit 1; }
status=0
DISPLAY=:$(head -n 1 "$number_file") "$@" || status=$?
exit $status
