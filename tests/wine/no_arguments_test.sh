#!/usr/bin/env bash
# A start without arguments, as from the shortcut: after the workplace check the archive picker asks
# for the archive; closed without a choice, the program ends with status 0 and writes nothing.
source "$(dirname "$0")/common.sh"

prepare_prefix
install_program
save_language
wine reg delete 'HKCU\Software\Classes\SystemFileAssociations\.zip\shell\MergeBrenvik' /f >/dev/null 2>&1 || true

start_program
picker=$(wait_window 'Выберите ZIP-архив с накладными')
focus_window "$picker"
xdotool key --clearmodifiers Escape || true
status=$(wait_program)
[[ $status == 0 ]] || fail "a start without arguments ended with status $status after the picker was closed"
shopt -s nullglob
written=("$orders_dir"/*_Brenvik_*.pdf)
((${#written[@]} == 0)) || fail "PDF files were written: ${written[*]}"
# The workplace check ran before the picker.
check_menu
echo "PASS: a start without arguments showed the archive picker, ended with status 0 and wrote nothing"
