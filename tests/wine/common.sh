# Shared set-up of the tests that run the Windows program under Wine; sourced by each test.
# Usage of a test: TEST.sh PROGRAM_FOLDER WORK_FOLDER
# PROGRAM_FOLDER holds Brenvik.exe as scripts/build-windows leaves it; WORK_FOLDER holds the Wine
# prefix and the archives, shared by the tests of one build folder.
set -euo pipefail

SKIP=77
dist=$1
work=$2
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

root=$(cd "$here/../.." && pwd)

if [[ ! -f $dist/Brenvik.exe ]]; then
  echo "SKIP: $dist/Brenvik.exe has not been built (scripts/build-windows builds it)"
  exit $SKIP
fi
# A program built from other sources than these would test nothing of them.
if ! why=$("$root/scripts/build-windows" --check); then
  echo "FAIL: refusing to test it: $why (scripts/build-windows rebuilds it)" >&2
  exit 1
fi
# The window probe (window_probe.cpp), the helper that holds a file open (tests/win32/args_helper.cpp) and
# the one that gives the prefix a printer (test_printer.cpp) are built with the program.
windows_build=$root/build-windows
for helper in window_probe args_helper test_printer; do
  if [[ ! -f $windows_build/$helper.exe ]]; then
    echo "SKIP: $windows_build/$helper.exe has not been built (scripts/build-windows builds it)"
    exit $SKIP
  fi
done
for tool in wine xdotool python3; do
  if ! command -v $tool >/dev/null; then
    echo "SKIP: $tool is not installed (scripts/build-windows installs it)"
    exit $SKIP
  fi
done
# A display of the test's own, so that its key presses and windows meet no other test's; 1024x768 unless
# the test sets `screen` before it sources this file (a test at 144 DPI takes a screen as large as a
# seller's at 150 %: there the result window is wider than 1024 pixels).
if [[ -z ${BRENVIK_WINE_DISPLAY:-} ]]; then
  export BRENVIK_WINE_DISPLAY=${screen:-1024x768}
  exec "$here/own_display.sh" "$BRENVIK_WINE_DISPLAY" bash "$0" "$@"
fi

# Wine's menu builder is off: for each shortcut the program saves it would write menu entries into the
# machine's own home.
export WINEPREFIX=$work/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
export LANG=C.UTF-8
c_drive=$WINEPREFIX/drive_c
# The Unix path of a path on drive C: of the prefix.
unix_path() {
  local win=${1#C:\\}
  echo "$c_drive/${win//\\//}"
}

# Where the program is put and started from; a test may choose another folder before install_program.
use_program_folder() {
  app_win=$1
  app_dir=$(unix_path "$app_win")
}

# A program folder and archives below paths with Cyrillic letters and blanks.
use_program_folder 'C:\users\Айгерим\Мои накладные\Brenvik'
orders_win='C:\users\Айгерим\Документы\Заказы 16.12'
orders_dir=$(unix_path "$orders_win")
# The file started: Brenvik.exe unless a test renames it.
exe_name=Brenvik.exe

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# Ends the Wine processes of this prefix when the test ends, whatever the outcome.
stop_wine() { wineserver -k 2>/dev/null || true; }
trap stop_wine EXIT

# Prints the Unix path of the per-user local application data folder.
local_app_data() {
  local win
  win=$(wine cmd /c 'echo %LOCALAPPDATA%' 2>/dev/null | tr -d '\r')
  winepath -u "$win" 2>/dev/null
}

# Runs Brenvik.exe in the background with the given arguments; its exit status lands in $work/status.
start_program() {
  rm -f "$work/status"
  (
    # The status is the point here: a failing program must not end this subshell under "set -e".
    local status=0
    cd "$app_dir"
    wine "$app_win\\$exe_name" "$@" >"$work/program.out" 2>&1 || status=$?
    echo $status >"$work/status"
  ) &
}

# Prints FILE once something has been written into it, waiting up to 60 seconds; fails with WHY after.
# Usage: wait_written FILE WHY
wait_written() {
  local i
  for ((i = 0; i < 600; i++)); do
    if [[ -s $1 ]]; then
      cat "$1"
      return 0
    fi
    sleep 0.1
  done
  fail "$2"
}

# Waits for the program to end and prints its exit status.
wait_program() { wait_written "$work/status" "the program did not end within 60 seconds"; }

# Prints the id of a visible window with exactly this title, waiting up to SECONDS for it.
wait_window() {
  local title=$1 seconds=${2:-60} i id
  for ((i = 0; i < seconds * 10; i++)); do
    id=$(xdotool search --onlyvisible --name "^${title}\$" 2>/dev/null | head -n1 || true)
    if [[ -n $id ]]; then
      echo "$id"
      return 0
    fi
    [[ -s $work/status ]] && fail "the program ended (status $(cat "$work/status")) before a window \"$title\" appeared"
    sleep 0.1
  done
  fail "no window \"$title\" appeared within $seconds seconds"
}

# Gives a window the keyboard focus; a failure shows in what the test checks next.
focus_window() {
  sleep 1 # a window that has just appeared may not take input yet
  xdotool windowactivate --sync "$1" 2>/dev/null || xdotool windowfocus --sync "$1" 2>/dev/null || true
}

# True while the window is on the screen.
window_shown() { xwininfo -id "$1" 2>/dev/null | grep -q 'Map State: IsViewable'; }

# Presses KEY in the window until the window goes away or the program ends, up to five times: on a
# loaded machine a key pressed just as a window comes up now and then reaches it before it takes input,
# and is lost. Fails, saying WHY when given, when the window is still there after the fifth.
# Usage: press_until_gone ID KEY [WHY]
press_until_gone() {
  local id=$1 key=$2 why=${3:-} try i
  for ((try = 0; try < 5; try++)); do
    focus_window "$id"
    xdotool key --clearmodifiers "$key" || true
    for ((i = 0; i < 50; i++)); do
      window_shown "$id" || return 0
      [[ -s $work/status ]] && return 0
      sleep 0.1
    done
  done
  fail "${why:-the window \"$(xdotool getwindowname "$id" 2>/dev/null)\" was still there}: $key was pressed in it five times"
}

# Closes a window the way its close box does: Alt+F4 reaches Windows' default window procedure as
# the system command SC_CLOSE, the same command the close box sends.
# Usage: close_window ID [WHY]
close_window() { press_until_gone "$1" alt+F4 "${2:-}"; }

# Prints the registry tree below KEY as sorted "subkey|name|value" lines, read back with reg.exe.
registry_tree() {
  local key=$1 file=$work/export.reg
  rm -f "$file"
  wine reg export "$key" "$(winepath -w "$file")" /y >/dev/null 2>&1 || return 0
  python3 "$here/reg_lines.py" "$file" "$key"
}

# Creates the Wine prefix; "fresh" throws away an earlier one with its registry and settings.
prepare_prefix() {
  if [[ ${1:-} == fresh ]]; then
    stop_wine
    rm -rf "$WINEPREFIX"
  fi
  if [[ ! -f $WINEPREFIX/system.reg ]]; then
    mkdir -p "$WINEPREFIX"
    wineboot -i >/dev/null 2>&1 || fail "wineboot could not create the prefix"
    wineserver -w
  fi
  # Wine links the user's folders of a prefix (the desktop, the downloads, ...) to the home folder's;
  # folders of the prefix's own keep what the program writes there (its shortcuts) inside the prefix.
  local link
  for link in "$c_drive"/users/*/{Desktop,Documents,Downloads,Music,Pictures,Videos}; do
    if [[ -L $link ]]; then
      rm "$link"
      mkdir "$link"
    fi
  done
}

# Sets the display scaling of the prefix to DPI (96 or 144, Windows' 100 % and 150 %) for the programs
# started after it. Windows keeps it per user; Wine reads it from there before its own system-wide value.
set_dpi() {
  wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$1" /f >/dev/null 2>&1 ||
    fail "LogPixels could not be set"
  wineserver -w
  local given
  given=$(probe dpi)
  [[ $given == "$1" ]] || fail "with LogPixels set to $1, Wine gives programs $given DPI"
}

# Goes on at DPI in the prefix kept for it, made when missing: the work folder's prefix at 96, one beside it
# at any other DPI, which the tests of the work folder share as they share the first. A prefix changed to
# another DPI would leave it to the tests after this one.
use_dpi() {
  dpi=$1
  stop_wine
  export WINEPREFIX=$work/prefix
  [[ $dpi == 96 ]] || WINEPREFIX+=-$dpi
  c_drive=$WINEPREFIX/drive_c
  use_program_folder "$app_win"
  orders_dir=$(unix_path "$orders_win")
  prepare_prefix
  set_dpi "$dpi"
}

# Copies the built program folder into the prefix and makes the archives the tests use.
install_program() {
  rm -rf "$app_dir" "$orders_dir"
  mkdir -p "$(dirname "$app_dir")"
  cp -r "$dist" "$app_dir"
  mkdir -p "$orders_dir"
  python3 "$here/make_archives.py" "$orders_dir"
}

# Saves a language in the settings (ru unless given), so that no language window comes first.
save_language() {
  local data
  data=$(local_app_data)/Brenvik/data
  mkdir -p "$data"
  python3 - "$data/settings.json" "${1:-ru}" <<'PY'
import json, os, sys
path = sys.argv[1]
settings = json.load(open(path, encoding="utf-8")) if os.path.exists(path) else {}
settings["lang"] = sys.argv[2]
open(path, "w", encoding="utf-8").write(json.dumps(settings, ensure_ascii=False))
PY
}

menu_roots=('HKCU\Software\Classes\CompressedFolder' 'HKCU\Software\Classes\SystemFileAssociations\.zip')

# The Explorer menu as it must stand below each root after a registration in Russian.
expected_menu() {
  local exe="$app_win\\Brenvik.exe" item nups=(1 4 6 9) names i
  names=("1 на лист (обычно)" "4 на лист (2x2)" "6 на лист (2x3)" "9 на лист (3x3)")
  {
    echo "||"
    echo "|MUIVerb|Brenvik — объединить накладные"
    echo "|SubCommands|"
    echo "|Icon|\"$exe\""
    echo "shell||"
    for i in 0 1 2 3; do
      item="shell\\0$((i + 1))_${nups[i]}up"
      echo "$item||"
      echo "$item|MUIVerb|${names[i]}"
      echo "$item\\command||"
      echo "$item\\command|@|\"$exe\" \"%1\" ${nups[i]}"
    done
    echo "shell\\05_help||"
    echo "shell\\05_help|MUIVerb|Инструкция Brenvik"
    echo "shell\\05_help\\command||"
    echo "shell\\05_help\\command|@|cmd.exe /c start \"\" \"$app_win\\help\\Instruction.html\""
  } | LC_ALL=C sort
}

# Fails unless the menu below both roots is exactly the expected one.
check_menu() {
  local root expected actual
  expected=$(expected_menu)
  for root in "${menu_roots[@]}"; do
    actual=$(registry_tree "$root\\shell\\MergeBrenvik")
    if [[ $actual != "$expected" ]]; then
      diff <(echo "$expected") <(echo "$actual") >&2 || true
      fail "the Explorer menu below $root differs from the expected rows (< expected, > found)"
    fi
  done
}

# Fails unless neither root holds the menu.
check_no_menu() {
  local root
  for root in "${menu_roots[@]}"; do
    if wine reg query "$root\\shell\\MergeBrenvik" >/dev/null 2>&1; then
      fail "the Explorer menu is still below $root"
    fi
  done
}

# The texts of the catalogue, for the tests that check the words the windows show: the Linux build's window
# gallery prints them (BRENVIK_WINDOW_GALLERY names it). Such a test calls need_catalogue first, which skips
# it without the gallery.
need_catalogue() {
  if [[ ! -x ${BRENVIK_WINDOW_GALLERY:-} ]]; then
    echo "SKIP: the texts come from the Linux build's window gallery, which BRENVIK_WINDOW_GALLERY does not name"
    exit $SKIP
  fi
}

# The catalogue's text: catalogue LANG KEY [NAME=VALUE]...
catalogue() { "$BRENVIK_WINDOW_GALLERY" text "$@"; }

# Runs window_probe.exe, which looks at and presses the program's windows from inside Wine.
# Its own answers end with status 0, 1 (nothing found) or 2 (usage); any other status is Wine's or a
# crash. Either is said with the last lines Wine wrote when it wrote any, and returned.
probe() {
  local status=0
  wine "$windows_build/window_probe.exe" "$@" 2>"$work/probe.err" | tr -d '\r' || status=$?
  if ((status > 2)) || { ((status != 0)) && [[ -s $work/probe.err ]]; }; then
    echo "window_probe.exe $1 ended with status $status: $(tail -n 5 "$work/probe.err")" >&2
  fi
  return $status
}

# Waits until `probe click TEXT` finds its button, then presses it.
press() {
  local i
  for ((i = 0; i < 300; i++)); do
    probe click "$1" >/dev/null && return 0
    [[ -s $work/status ]] && fail "the program ended before a button \"$1\" appeared"
    sleep 0.2
  done
  fail "no button \"$1\" appeared; the windows show:"$'\n'"$(probe buttons)"
}

# Answers the message box that comes next (such as the one that confirms a change of language) until it
# is gone: an answer that reaches a box still being set up is lost, as a click would be.
dismiss_box() {
  local i answered=no
  for ((i = 0; i < 300; i++)); do
    if probe dismiss; then
      answered=yes
    elif [[ $answered == yes ]]; then
      return 0
    fi
    sleep 0.5
  done
  [[ $answered == yes ]] || fail "no message box appeared"
  fail "the message box could not be answered"
}

# Starts the helper holding the file $1 (a Windows path) open with sharing mode $2 (FILE_SHARE_* bits),
# as a viewer or a spreadsheet program holds a file, in the background, its process id in $holder, and
# waits until it holds the file. let_go ends it.
hold_file() {
  local ready=$work/held.ready i
  rm -f "$ready"
  wine "$windows_build/args_helper.exe" --hold "$1" "$2" "$(winepath -w "$ready")" >/dev/null 2>&1 &
  holder=$!
  for ((i = 0; i < 300; i++)); do
    [[ -f $ready ]] && return 0
    kill -0 $holder 2>/dev/null || fail "the helper could not hold $1 with sharing $2"
    sleep 0.1
  done
  fail "the helper did not hold $1 with sharing $2 within 30 seconds"
}

let_go() {
  kill $holder 2>/dev/null || true
  wait $holder 2>/dev/null || true
}

# The prefix's printer for the tests of printing, made the default printer. Wine lists only the printers
# CUPS knows, and a test machine may have none: the system's print dialog then shows, under the same title,
# only a box saying that a printer must be installed. This one lives in the prefix alone; Wine's PostScript
# driver prints into $printed_file, each job writing it anew.
test_printer='Brenvik Test'
printed_file=$work/printed.ps
print_dialog_title=Print

# Lists the printers as test_printer.exe does: "printer NAME PORT" lines, then "default NAME" or "no default".
printers() { wine "$windows_build/test_printer.exe" list 2>/dev/null | tr -d '\r'; }

# Gives the prefix the test printer; adding it again changes nothing.
add_test_printer() {
  local out
  out=$(wine "$windows_build/test_printer.exe" add "$test_printer" "$(winepath -w "$here/test_printer.ppd")" \
    "$printed_file" 2>&1) || fail "the test printer could not be added: $out"
  printers | grep -qx "default $test_printer" || fail "the test printer is not the default printer: $(printers)"
}

# Waits up to 60 seconds for the system's print dialog offering the test printer, told from the box that
# says there is no printer by the printer's name among its texts.
wait_print_dialog() {
  local i
  for ((i = 0; i < 300; i++)); do
    probe texts "$print_dialog_title" | grep -qx "$test_printer" && return 0
    [[ -s $work/status ]] && fail "the program ended (status $(cat "$work/status")) before the print dialog appeared"
    sleep 0.2
  done
  fail "no print dialog offering \"$test_printer\" appeared; a window \"$print_dialog_title\" showed:" \
    "$(probe texts "$print_dialog_title")"
}

# Chooses the Windows path FILE in the archive picker titled TITLE, once it is shown, and opens it.
# Usage: choose_in_picker TITLE FILE
choose_in_picker() {
  local title=$1 file=$2 picker i
  picker=$(wait_window "$title")
  for ((i = 0; i < 50; i++)); do
    if probe fill "$title" "$file"; then
      # Return takes the picker's default button, Open.
      press_until_gone "$picker" Return
      return 0
    fi
    sleep 0.2
  done
  fail "the archive picker has no file name field to fill"
}

# Fails unless every shown window titled TITLE (Brenvik unless given) lies within the work area of its
# monitor, the part the taskbar leaves; a failure names it WHAT, with the DPI ($dpi) it was at.
# Usage: check_within WHAT [TITLE]
check_within() {
  local what=$1 title=${2:-Brenvik}
  probe places "$title" | python3 -c '
import sys
lines = sys.stdin.read().split()
values = [int(v) for v in lines if v.lstrip("-").isdigit()]
if not values:
    sys.exit("no window")
for i in range(0, len(values), 8):
    area, frame = values[i:i + 4], values[i + 4:i + 8]
    if frame[0] < area[0] or frame[1] < area[1] or frame[2] > area[2] or frame[3] > area[3]:
        sys.exit(f"the window {frame} reaches past the work area {area}")' ||
    fail "$what at $dpi DPI: $(probe places "$title")"
}

# Prints `probe buttons` once the listing shows WINDOWS windows and a button with exactly the text
# BUTTON, waiting up to 60 seconds.
buttons_when_shown() {
  local windows=$1 button=$2 i listing
  for ((i = 0; i < 300; i++)); do
    listing=$(probe buttons)
    if [[ $(grep -c '^window' <<<"$listing") == "$windows" ]] && grep -q "^button .* $button\$" <<<"$listing"; then
      echo "$listing"
      return 0
    fi
    [[ -s $work/status ]] && fail "the program ended before a button \"$button\" was shown"
    sleep 0.2
  done
  fail "no $windows window(s) with a button \"$button\" were shown: $listing"
}

# Fails unless every button of a `probe buttons` listing lies inside the window listed before it and
# holds its whole text with the button's own frame of a few pixels on each side. WHAT names the moment.
check_buttons() {
  local what=$1 listing=$2
  python3 - "$listing" <<'PY' || fail "$what: a button lies outside its window or cuts its text:"$'\n'"$listing"
import sys
window = None
for line in sys.argv[1].splitlines():
    kind, *values = line.split(" ")
    if kind == "window":
        window = [int(v) for v in values[:4]]
        continue
    left, top, right, bottom, text = (int(v) for v in values[:5])
    if left < window[0] or top < window[1] or right > window[2] or bottom > window[3]:
        print("outside its window:", line)
        sys.exit(1)
    if text + 6 > right - left:
        print("the text is wider than its button:", line)
        sys.exit(1)
PY
}
