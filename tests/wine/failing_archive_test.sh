#!/usr/bin/env bash
# An archive without PDF files: the error window, its buttons holding their texts, closed with its OK
# button, status 1 and an entry in the error log beside the program.
source "$(dirname "$0")/common.sh"

prepare_prefix
install_program
save_language

start_program "$orders_win\\без накладных.zip" 4
window=$(wait_window Brenvik)
check_buttons "the error window" "$(buttons_when_shown 1 OK)"
# Its OK button has the focus.
press_until_gone "$window" Return
status=$(wait_program)
[[ $status == 1 ]] || fail "a failed merge ended with status $status, 1 expected"

log=$app_dir/logs/error.log
[[ -f $log ]] || fail "no error log in the program folder"
grep -q 'Title: Ошибка при создании PDF.' "$log" || fail "no merge failure entry: $(cat "$log")"
grep -q 'В архиве не найдено PDF-файлов' "$log" || fail "the entry lacks the message: $(cat "$log")"
grep -qF "ZIP: $orders_win\\без накладных.zip" "$log" || fail "the entry lacks the archive: $(cat "$log")"
grep -q 'NUP: 4' "$log" || fail "the entry lacks the layout: $(cat "$log")"
[[ ! -e "$orders_dir/без накладных_Brenvik_MERGED_4up.pdf" ]] || fail "a merged file was written for the failed archive"

# The traceback runs from the outermost call of the job's thread to the throw site, one Brenvik.exe frame a
# line, and nothing else.
traceback=$(tr -d '\r' <"$log" | sed -n '/^Traceback:$/,/^===== END ERROR/p' | sed '1d;$d')
frames=$(grep '^  at ' <<<"$traceback" || true)
[[ -n $frames ]] || fail "the traceback has no frames: $traceback"
if grep -v '^  at ?? (Brenvik\.exe+0x[0-9a-f]*)$' <<<"$frames"; then
  fail "the traceback holds frames of other modules or of unknown form: $traceback"
fi
grep -q 'Throw site not recorded' <<<"$traceback" && fail "the throw site was not recorded: $traceback"
# With the build's symbols the frames name functions and source lines: from the start of the job's own
# thread through process_zip to the throw site in the merge code.
resolved=$("$(dirname "$dist")/symbols/windows-trace" "$log" | sed -n '/^Traceback:$/,/^std::/p' | grep '^  at ')
echo "$resolved"
tail -n1 <<<"$resolved" | grep -q ' (src/merge/[a-z_]*\.cpp:[0-9]*)$' ||
  fail "the resolved traceback does not end at the throw site in the merge code: $resolved"
grep -q 'process_zip' <<<"$resolved" || fail "the resolved traceback does not pass through process_zip: $resolved"
echo "PASS: the failing archive ended in the error window with status 1 and its log entry, whose traceback resolves from the job's thread to the throw site"
