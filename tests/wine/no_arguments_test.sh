#!/usr/bin/env bash
# A start without arguments, as from the shortcut: after the workplace check the archive picker asks
# for the archive; closed without a choice, the program ends with status 0 and writes nothing. Started
# again, the archive is chosen in the picker and the layout in the layout choice window, whose buttons
# hold their texts; the merge follows, and the result window ends the run with status 0.
source "$(dirname "$0")/common.sh"

prepare_prefix
install_program
save_language
wine reg delete 'HKCU\Software\Classes\SystemFileAssociations\.zip\shell\MergeBrenvik' /f >/dev/null 2>&1 || true

start_program
picker=$(wait_window 'Выберите ZIP-архив с накладными')
press_until_gone "$picker" Escape
status=$(wait_program)
[[ $status == 0 ]] || fail "a start without arguments ended with status $status after the picker was closed"
shopt -s nullglob
written=("$orders_dir"/*_Brenvik_*.pdf)
((${#written[@]} == 0)) || fail "PDF files were written: ${written[*]}"
# The workplace check ran before the picker.
check_menu

start_program
choose_in_picker 'Выберите ZIP-архив с накладными' "$orders_win\\накладные 16.12.zip"
check_buttons "the layout choice window" "$(buttons_when_shown 1 '4 на лист (2x2)')"
probe click '4 на лист (2x2)' || fail "the layout button could not be pressed"
check_buttons "the result window" "$(buttons_when_shown 1 'Сменить язык')"
close_window "$(wait_window Brenvik)"
status=$(wait_program)
[[ $status == 0 ]] || fail "the merge from the interactive start ended with status $status"
out="$orders_dir/накладные 16.12_Brenvik_MERGED_4up.pdf"
[[ -f $out ]] || fail "no merged file $out after the interactive start"
sheets=$(grep -a -c -E '/Type ?/Page([^s]|$)' "$out" || true)
[[ $sheets == 10 ]] || fail "the merged file has $sheets sheets, 10 expected"
echo "PASS: a start without arguments showed the archive picker, ended with status 0 and wrote nothing;" \
  "started again, the chosen archive was merged in the chosen layout"
