#!/usr/bin/env bash
# A first start whose language cannot be saved (a file stands where the settings folder belongs): the
# program has no console on Windows, so the failure is shown in a message box in the system's language
# and kept in the error log with the system's own message; the program ends with status 1.
source "$(dirname "$0")/common.sh"

prepare_prefix
install_program
data=$(local_app_data)/Brenvik/data
rm -rf "$(dirname "$data")"
mkdir -p "$(dirname "$data")"
echo "not a folder" >"$data"

start_program "$orders_win\\накладные 16.12.zip" 4
language=$(wait_window Brenvik)
press_until_gone "$language" Return

# The box, once the language window has gone.
for ((i = 0; i < 300; i++)); do
  shown=$(probe texts)
  [[ $shown == *"settings.json"* ]] && break
  [[ -s $work/status ]] && fail "the program ended (status $(cat "$work/status")) without showing the failure"
  sleep 0.2
done
[[ $shown == *"settings.json"* ]] || fail "no message naming settings.json was shown: $shown"
[[ $(probe owner) == "owner none" ]] || fail "the failure was not shown in a message box of its own: $(probe owner)"
probe dismiss || fail "the message box could not be answered"
status=$(wait_program)
[[ $status == 1 ]] || fail "the failed start ended with status $status, 1 expected"

log=$app_dir/logs/error.log
[[ -f $log ]] || fail "no error log in the program folder"
grep -q 'Title: Не удалось запустить программу' "$log" || fail "no start-up entry in the log: $(cat "$log")"
grep -qF 'LanguageNotSaved: filesystem error: cannot create directories' "$log" ||
  fail "the entry lacks the system's message about the settings folder: $(cat "$log")"
[[ -z $(find "$orders_dir" -name '*_Brenvik_*') ]] || fail "merged files were written although the start failed"
echo "PASS: a language that cannot be saved at the first start is shown in a message box, logged, status 1"
