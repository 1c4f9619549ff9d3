#!/usr/bin/env bash
# A first start whose language cannot be saved (a file stands where the settings folder belongs): the
# program has no console on Windows, so the failure is shown in a message box in the system's language
# and kept in the error log with the system's own message; the program ends with status 1.
# Then a start whose PDF library cannot be made ready: its line on standard output and status 10 as
# ever, and a message box in the saved language within the work area and an entry in the error log as
# well, at 96 and 144 DPI, in Russian and in Kazakh.
screen=1920x1080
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

# Sets `shown` to the texts of the windows once one holds TEXT, for up to a minute.
wait_for_text() {
  local i
  for ((i = 0; i < 300; i++)); do
    shown=$(probe texts)
    [[ $shown == *"$1"* ]] && return 0
    [[ -s $work/status ]] && fail "the program ended (status $(cat "$work/status")) without showing $1"
    sleep 0.2
  done
}

# The box, once the language window has gone.
wait_for_text settings.json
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

# The PDF library that cannot be made ready: the program's start-up step and its report, in a program
# built with an allocator that has no memory, standing in the program folder as Brenvik.exe. The line on
# standard output and the status stay; the seller sees the box, in the saved language, and the log has it.
declare -A opening=([ru]="Программа не может начать работу" [kk]="Бағдарлама жұмысын бастай алмайды")
for dpi in 96 144; do
  use_dpi $dpi
  install_program
  cp "$windows_build/pdf_library_helper.exe" "$app_dir/$exe_name"
  log=$app_dir/logs/error.log
  for lang in ru kk; do
    rm -rf "$(local_app_data)/Brenvik" "$log"
    save_language $lang
    start_program
    wait_for_text MuPDF
    [[ $shown == *"ERROR: MuPDF could not be started"* ]] || fail "$lang at $dpi DPI: no box with the library's line: $shown"
    [[ $shown == *"${opening[$lang]}"* ]] || fail "$lang at $dpi DPI: the box is not in the saved language: $shown"
    [[ $(probe owner) == "owner none" ]] ||
      fail "$lang at $dpi DPI: the failure was not shown in a message box of its own: $(probe owner)"
    check_within "$lang: the start-up failure's box"
    probe dismiss || fail "$lang at $dpi DPI: the message box could not be answered"
    status=$(wait_program)
    [[ $status == 10 ]] || fail "$lang at $dpi DPI: the start without a PDF library ended with status $status, 10 expected"
    tr -d '\r' <"$work/program.out" | grep -qx 'ERROR: MuPDF could not be started: no memory for its context' ||
      fail "$lang at $dpi DPI: the line on standard output is missing: $(cat "$work/program.out")"
    grep -q 'Title: Не удалось запустить программу' "$log" || fail "no start-up entry in the log: $(cat "$log")"
    grep -qF 'ERROR: MuPDF could not be started' "$log" || fail "the log lacks the library's line: $(cat "$log")"
  done
done
echo "PASS: at 96 and 144 DPI a PDF library that cannot be made ready is printed, shown in Russian and in" \
  "Kazakh, logged, status 10"
