#!/usr/bin/env bash
# A start without arguments, as from the shortcut: after the workplace check the archive picker asks
# for the archive; closed without a choice, the program ends with status 0 and writes nothing. At 96 and
# 144 DPI, in Russian and in Kazakh, the picker stands centred in the work area with its filter
# «ZIP-архивы (*.zip)» / «ZIP-мұрағаттар (*.zip)», and opens in the Downloads folder before any archive
# was merged; the archive is then chosen in it and the layout in the layout choice window, whose buttons
# hold their texts, the merge follows and the result window ends the run with status 0; the next picker,
# in the other language, opens in the folder of that archive. The language that finds the Downloads at
# 96 DPI finds the archive's folder at 144.
screen=1920x1080
source "$(dirname "$0")/common.sh"

# No archive merged before: the settings hold the language $1 alone.
forget_archives() {
  rm -f "$(local_app_data)/Brenvik/data/settings.json"
  save_language "$1"
}

use_dpi 96
install_program
forget_archives ru
wine reg delete 'HKCU\Software\Classes\SystemFileAssociations\.zip\shell\MergeBrenvik' /f >/dev/null 2>&1 || true

# Fails unless the picker titled $1 stands centred in its work area and offers the filter $2.
check_picker() {
  local title=$1 info i
  picker=$(wait_window "$title")
  for ((i = 0; i < 50; i++)); do
    info=$(probe picker "$title") && [[ $info == *"combo $2"* ]] && break
    sleep 0.2
  done
  python3 - "$info" "$2" <<'PY' || fail "the picker \"$title\" is not centred or lacks the filter \"$2\": $info"
import sys
info, filter_label = sys.argv[1].splitlines(), sys.argv[2]
rect = {line.split()[0]: [int(v) for v in line.split()[1:5]] for line in info if line.split()[0] in ("window", "work")}
centre = lambda r: ((r[0] + r[2]) / 2, (r[1] + r[3]) / 2)
(wx, wy), (ax, ay) = centre(rect["window"]), centre(rect["work"])
sys.exit(0 if abs(wx - ax) <= 2 and abs(wy - ay) <= 2 and "combo " + filter_label in info else 1)
PY
}

# The folder the picker opens in, by what it finds there: a bare file name, chosen, is taken from that
# folder, and the layout choice window follows, which is closed.
check_picker_folder() {
  choose_in_picker "$1" "$2"
  close_window "$(wait_window Brenvik 30)"
  status=$(wait_program)
  [[ $status == 0 ]] || fail "the start ended with status $status after the layout choice was closed"
}

start_program
check_picker 'Выберите ZIP-архив с накладными' 'ZIP-архивы (*.zip)'
press_until_gone "$picker" Escape
status=$(wait_program)
[[ $status == 0 ]] || fail "a start without arguments ended with status $status after the picker was closed"
shopt -s nullglob
written=("$orders_dir"/*_Brenvik_*.pdf)
((${#written[@]} == 0)) || fail "PDF files were written: ${written[*]}"
# The workplace check ran before the picker.
check_menu

# By language: the picker's title and filter, the layout button and the result window's language button.
declare -A words=(
  [ru]='Выберите ZIP-архив с накладными|ZIP-архивы (*.zip)|4 на лист (2x2)|Сменить язык'
  [kk]='Жүкқұжаттары бар ZIP-мұрағатты таңдаңыз|ZIP-мұрағаттар (*.zip)|Параққа 4 (2x2)|Тілді ауыстыру'
)
for dpi in 96 144; do
  languages=(ru kk)
  [[ $dpi == 96 ]] || languages=(kk ru)
  use_dpi $dpi
  install_program
  IFS='|' read -r title filter layout change <<<"${words[${languages[0]}]}"
  forget_archives "${languages[0]}"

  # No archive merged yet: the picker opens in the Downloads folder.
  downloads=$(unix_path "$(wine cmd /c echo %USERPROFILE% 2>/dev/null | tr -d '\r')\Downloads")
  [[ -d $downloads ]] || fail "the prefix has no Downloads folder at $downloads"
  cp "$orders_dir/накладные 16.12.zip" "$downloads/загрузка.zip"
  start_program
  check_picker "$title" "$filter"
  check_picker_folder "$title" 'загрузка.zip'
  rm -f "$downloads/загрузка.zip"

  start_program
  choose_in_picker "$title" "$orders_win\\накладные 16.12.zip"
  check_buttons "the layout choice window at $dpi DPI" "$(buttons_when_shown 1 "$layout")"
  probe click "$layout" || fail "the layout button could not be pressed"
  check_buttons "the result window at $dpi DPI" "$(buttons_when_shown 1 "$change")"
  close_window "$(wait_window Brenvik)"
  status=$(wait_program)
  [[ $status == 0 ]] || fail "the merge from the interactive start at $dpi DPI ended with status $status"
  out="$orders_dir/накладные 16.12_Brenvik_MERGED_4up.pdf"
  [[ -f $out ]] || fail "no merged file $out after the interactive start"
  sheets=$(grep -a -c -E '/Type ?/Page([^s]|$)' "$out" || true)
  [[ $sheets == 10 ]] || fail "the merged file has $sheets sheets, 10 expected"

  IFS='|' read -r title filter _ <<<"${words[${languages[1]}]}"
  save_language "${languages[1]}"
  start_program
  check_picker "$title" "$filter"
  check_picker_folder "$title" 'накладные 16.12.zip'
done
echo "PASS: a start without arguments showed the archive picker and, closed, ended with status 0 and wrote" \
  "nothing; at 96 and 144 DPI, in both languages, the picker stood centred with its filter, in the downloads" \
  "and then in the folder of the archive merged in the layout chosen"
