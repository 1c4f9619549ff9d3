#!/usr/bin/env bash
# The program in a folder whose name holds an apostrophe, then that folder moved elsewhere: each
# start from the Explorer menu's command merges the archive, and the start after the move registers
# the menu again for the new folder.
source "$(dirname "$0")/common.sh"

prepare_prefix
use_program_folder "C:\\users\\Айгерим\\O'Brien's tools\\Brenvik"
install_program
save_language

# Merges the test archive four to a sheet, ends in the result window, and checks the outcome.
merge_from_menu() {
  rm -f "$orders_dir"/*_Brenvik_*.pdf
  start_program "$orders_win\\накладные 16.12.zip" 4
  close_window "$(wait_window Brenvik)"
  local status
  status=$(wait_program)
  [[ $status == 0 ]] || fail "the merge from $app_win ended with status $status: $(cat "$work/program.out")"
  [[ -f "$orders_dir/накладные 16.12_Brenvik_MERGED_4up.pdf" ]] || fail "no merged file from $app_win"
  [[ -f $app_dir/waybill_history.csv ]] || fail "no history in $app_dir"
  check_menu
  if [[ -f $app_dir/logs/error.log ]] && grep -q 'Title: ' "$app_dir/logs/error.log"; then
    fail "failures were logged in $app_win: $(cat "$app_dir/logs/error.log")"
  fi
}

merge_from_menu

moved_win="C:\\users\\Айгерим\\Перенесённая программа\\Brenvik"
mkdir -p "$(dirname "$(unix_path "$moved_win")")"
rm -rf "$(unix_path "$moved_win")"
mv "$app_dir" "$(unix_path "$moved_win")"
use_program_folder "$moved_win"
# The menu still names the old folder until the first start from the new one.
[[ $(registry_tree "${menu_roots[1]}\\shell\\MergeBrenvik") == *"O'Brien's tools"* ]] ||
  fail "the menu did not name the folder with the apostrophe before the move"
merge_from_menu
echo "PASS: merges from a folder with an apostrophe and, after the move, from the new folder, whose menu was registered"
