#!/usr/bin/env bash
# The windows on a desktop as sellers have it: openbox framing them and a taskbar across the bottom of the
# screen that it reserves (_NET_WM_STRUT; tests/support/taskbar), 48 pixels high at 96 DPI and 72 at
# 144, in a Wine prefix of this test's own. At each DPI, in Russian and in Kazakh: the error window, the
# result window and the print preview it opens lie wholly within the work area Windows reports, each
# preview button inside the window and pressed there; buttons are as high as Windows draws them (23 and 35 pixels); the error
# window's text boxes have a scroll bar only when their text does not fit, and Tab shows where the
# keyboard is (a text box reached with it has its text selected) and reaches the result window's link.
screen=1920x1080
[[ $2 == */work-area ]] || set -- "$1" "$2/work-area"
source "$(dirname "$0")/common.sh"

need_catalogue
if [[ ! -x ${BRENVIK_TEST_TASKBAR:-} ]] || ! command -v openbox >/dev/null; then
  echo "SKIP: the taskbar (BRENVIK_TEST_TASKBAR) or openbox is missing"
  exit $SKIP
fi

manager=
taskbar=
stop_desktop() {
  stop_wine
  [[ -n $taskbar ]] && kill "$taskbar" 2>/dev/null || true
  [[ -n $manager ]] && kill "$manager" 2>/dev/null || true
}
trap stop_desktop EXIT

openbox >/dev/null 2>&1 &
manager=$!
for ((i = 0; i < 100; i++)); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
  sleep 0.1
done
xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' || fail "openbox did not start"

# Starts a taskbar HEIGHT pixels high in place of the one before, once openbox has left it out of the
# work area.
use_taskbar() {
  local height=$1 i
  [[ -n $taskbar ]] && kill "$taskbar" 2>/dev/null && wait "$taskbar" 2>/dev/null || true
  "$BRENVIK_TEST_TASKBAR" "$height" &
  taskbar=$!
  for ((i = 0; i < 100; i++)); do
    xprop -root _NET_WORKAREA 2>/dev/null | grep -q "= 0, 0, 1920, $((1080 - height))" && return 0
    sleep 0.1
  done
  fail "openbox does not leave the taskbar of $height pixels out of the work area: $(xprop -root _NET_WORKAREA)"
}

# Fails unless every button of a `probe buttons` listing is HEIGHT pixels high.
check_heights() {
  local what=$1 height=$2 listing=$3
  python3 - "$height" "$listing" <<'PY' || fail "$what at $dpi DPI: buttons are not $height pixels high:"$'\n'"$listing"
import sys
for line in sys.argv[2].splitlines():
    values = line.split(" ")
    if values[0] == "button" and int(values[4]) - int(values[2]) != int(sys.argv[1]):
        sys.exit(1)
PY
}

# Presses Tab in the window ID COUNT times and prints where the keyboard was after each press.
tab_through() {
  local id=$1 count=$2 i
  focus_window "$id"
  for ((i = 0; i < count; i++)); do
    xdotool key --clearmodifiers Tab
    sleep 0.3
    probe focus
  done
}

prepare_prefix fresh
damaged_win="$orders_win\\повреждён.zip"
archive_win="$orders_win\\накладные 17.12.zip"
merged_name='накладные 17.12_Brenvik_MERGED_4up.pdf'

# At 96 DPI and at 144, in Russian and in Kazakh.
for dpi in 96 144; do
  height=$((dpi == 96 ? 23 : 35))
  use_taskbar $((dpi == 96 ? 48 : 72))
  set_dpi $dpi
  install_program
  for lang in ru kk; do
    save_language "$lang"
    python3 -c 'import sys; open(sys.argv[1], "wb").write(b"PK\x03\x04" + bytes(range(256)) * 8)' \
      "$(unix_path "$damaged_win")"

    start_program "$damaged_win" 4
    listing=$(buttons_when_shown 1 OK)
    check_within "the error window"
    check_heights "the error window" $height "$listing"
    edits=$(probe edits)
    [[ $(grep -c '^edit plain ' <<<"$edits") == 2 ]] ||
      fail "at $dpi DPI the error window's boxes show scroll bars for texts that fit:"$'\n'"$edits"
    focus=$(tab_through "$(wait_window Brenvik)" 6)
    grep -q '^focus Edit selected ' <<<"$focus" ||
      fail "at $dpi DPI Tab reaches no text box that shows it has the keyboard:"$'\n'"$focus"
    close_window "$(wait_window Brenvik)"
    [[ $(wait_program) == 1 ]] || fail "the damaged archive did not end with status 1"

    # The preview's title names the merged file: each run writes it under the same name.
    rm -f "$orders_dir/$merged_name"
    start_program "$archive_win" 4
    print=$(catalogue "$lang" btn_print)
    listing=$(buttons_when_shown 1 "$print")
    check_within "the result window"
    check_heights "the result window" $height "$listing"
    focus=$(tab_through "$(wait_window Brenvik)" 9)
    grep -q 't.me/' <<<"$focus" || fail "at $dpi DPI Tab does not reach the chat's link:"$'\n'"$focus"
    probe click "$print" || fail "the result window's button \"$print\" could not be pressed"
    preview_title=$(catalogue "$lang" print_title "name=$merged_name")
    wait_window "$preview_title" >/dev/null
    sleep 2
    check_within "the print preview" "$preview_title"
    check_within "the result window under the preview"
    listing=$(probe buttons "$preview_title")
    check_buttons "the preview at $dpi DPI" "$listing"
    check_heights "the preview" $height "$listing"
    probe places "$preview_title" | python3 -c '
import sys
area, frame = (line.split()[1:] for line in sys.stdin.read().splitlines()[:2])
buttons = [line.split()[1:5] for line in sys.argv[1].splitlines() if line.startswith("button ")]
if any(int(b[3]) > int(area[3]) for b in buttons):
    sys.exit(1)' "$listing" || fail "a button of the preview at $dpi DPI lies under the taskbar:"$'\n'"$listing"
    probe click "$(catalogue "$lang" btn_close)" "$preview_title" || fail "the preview's close button could not be pressed"
    for ((i = 0; i < 100; i++)); do
      [[ -z $(probe places "$preview_title") ]] && break
      sleep 0.1
    done
    [[ -z $(probe places "$preview_title") ]] || fail "at $dpi DPI the preview's close button did not close it"
    close_window "$(wait_window Brenvik)"
    [[ $(wait_program) == 0 ]] || fail "the merge did not end with status 0"
  done
done
echo "PASS: at 96 and 144 DPI, in Russian and in Kazakh, under openbox with a taskbar every window lay within" \
  "the work area"
