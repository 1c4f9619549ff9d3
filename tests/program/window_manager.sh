#!/usr/bin/env bash
# Runs a command with a window manager on the X display in DISPLAY, as a seller's desktop has one:
# BRENVIK_TEST_WINDOW_MANAGER names it (openbox when unset). The whole-program tests, which make displays
# of their own, start the same window manager on them when that variable is set.
# Usage: window_manager.sh COMMAND [ARGUMENTS...]
set -euo pipefail
export BRENVIK_TEST_WINDOW_MANAGER=${BRENVIK_TEST_WINDOW_MANAGER:-openbox}

running() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }

start() {
  "$BRENVIK_TEST_WINDOW_MANAGER" >/dev/null 2>&1 &
  manager=$!
}
start
trap 'kill $manager 2>/dev/null || true' EXIT
# A manager that gave up at once (under load it has failed to open the fresh display) is started again.
for ((i = 0; i < 200; i++)); do
  running && break
  kill -0 $manager 2>/dev/null || start
  sleep 0.1
done
running || { echo "$BRENVIK_TEST_WINDOW_MANAGER did not take over $DISPLAY" >&2; exit 1; }
status=0
"$@" || status=$?
exit $status
