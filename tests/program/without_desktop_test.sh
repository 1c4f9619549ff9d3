#!/usr/bin/env bash
# The run command on a machine without a desktop: the program, started on a virtual display of its own
# with a fresh home (so the language window comes first), merges the example archive, and the command
# names the merged file and a screenshot of the result window, both beside the archive.
# Usage: without_desktop_test.sh BUILD_FOLDER
set -euo pipefail
build=$1
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# A program folder of its own: the history and the logs live beside the executable.
mkdir -p "$work/app" "$work/home" "$work/Заказы"
cp "$build/Brenvik" "$work/app/"
cp -r "$build/assets" "$build/help" "$work/app/"
cp "$root/examples/orders.zip" "$work/Заказы/"

fail() {
  echo "FAIL: $*"
  echo "--- what the command printed:"
  cat "$work/out"
  exit 1
}

status=0
env -u DISPLAY -u WAYLAND_DISPLAY HOME="$work/home" \
  "$root/scripts/run-without-desktop" "$work/app/Brenvik" "$work/Заказы/orders.zip" 4 >"$work/out" 2>&1 || status=$?
((status == 0)) || fail "status $status"
pdf=$work/Заказы/orders_Brenvik_MERGED_4up.pdf
shot=$work/Заказы/orders_Brenvik_window.png
[[ -s $pdf ]] || fail "no merged file"
grep -qF "language window is answered" "$work/out" || fail "the language window was not met"
grep -qxF "  $pdf" "$work/out" || fail "the merged file is not named"
grep -qF "ended in: $shot" "$work/out" || fail "the screenshot is not named"
# The screenshot is the result window: a picture of a window's size, not an empty screen.
size=$(identify -format '%w %h %k' "$shot") || fail "the screenshot is no picture"
read -r width height colours <<<"$size"
((width >= 300 && width < 1280 && height >= 150 && height < 1024 && colours > 16)) ||
  fail "the screenshot is $width x $height with $colours colours"
[[ $(head -c 5 "$pdf") == %PDF- ]] || fail "the merged file is no PDF"
echo "PASS"
