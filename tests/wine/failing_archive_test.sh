#!/usr/bin/env bash
# An archive without PDF files: the error window, closed with its OK button, status 1 and an entry
# in the error log beside the program.
source "$(dirname "$0")/common.sh"

prepare_prefix
install_program
save_language

start_program "$orders_win\\без накладных.zip" 4
window=$(wait_window Brenvik)
# Its OK button has the focus.
focus_window "$window"
xdotool key --clearmodifiers Return || true
status=$(wait_program)
[[ $status == 1 ]] || fail "a failed merge ended with status $status, 1 expected"

log=$app_dir/logs/error.log
[[ -f $log ]] || fail "no error log in the program folder"
grep -q 'Title: Ошибка при создании PDF.' "$log" || fail "no merge failure entry: $(cat "$log")"
grep -q 'В архиве не найдено PDF-файлов' "$log" || fail "the entry lacks the message: $(cat "$log")"
grep -qF "ZIP: $orders_win\\без накладных.zip" "$log" || fail "the entry lacks the archive: $(cat "$log")"
grep -q 'NUP: 4' "$log" || fail "the entry lacks the layout: $(cat "$log")"
[[ ! -e "$orders_dir/без накладных_Brenvik_MERGED_4up.pdf" ]] || fail "a merged file was written for the failed archive"
echo "PASS: the failing archive ended in the error window with status 1 and its log entry"
