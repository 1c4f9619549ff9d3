#!/usr/bin/env bash
# Archives deeper than Windows' 260-character path limit, on a system that does not switch long paths on
# (as Wine does not): the archive itself too long, then only the merged file's name. Each run ends in
# the error window saying the path is too long and naming the file, with status 1 and nothing written.
source "$(dirname "$0")/common.sh"

prepare_prefix
install_program
save_language

# A folder below the orders whose Windows path has exactly LENGTH characters.
deep_folder() {
  local length=$1 win=$orders_win part='Заказы_за_декабрь_магазина_Айгерим' tail
  while ((${#win} + 1 + ${#part} + 2 < length)); do
    win+="\\$part"
  done
  tail=$(printf '%*s' $((length - ${#win} - 1)) '')
  echo "$win\\${tail// /ж}"
}

# Runs the merge of the archive at ARCHIVE_WIN: the error window says the path is too long and names
# NAMED, the error log keeps the system's words and names it too, nothing is written.
expect_too_long() {
  local archive_win=$1 named=$2 log=$app_dir/logs/error.log status shown file
  rm -f "$log"
  start_program "$archive_win" 4
  window=$(wait_window Brenvik)
  # Long paths are broken into lines in the window, at blanks where they have some.
  shown=$(probe texts | tr -d '\n ')
  file=${named##*\\}
  [[ $shown == *"Слишкомдлинныйпутькфайлу"* ]] || fail "the error window does not say the path is too long: $shown"
  [[ $shown == *"${file// /}"* ]] || fail "the error window does not name $file: $shown"
  press_until_gone "$window" Return
  status=$(wait_program)
  [[ $status == 1 ]] || fail "the merge of $archive_win ended with status $status, 1 expected"
  [[ -f $log ]] || fail "no error log after the merge of $archive_win"
  grep -qF "$named" "$log" || fail "the entry does not name $named: $(cat "$log")"
  if [[ -n $(find "$(dirname "$(unix_path "$archive_win")")" -name '*_Brenvik_*') ]]; then
    fail "a merged file was left beside $archive_win"
  fi
}

# The archive's own path is beyond the limit: it would look missing.
archive_win="$(deep_folder 250)\\накладные 16.12.zip"
mkdir -p "$(dirname "$(unix_path "$archive_win")")"
cp "$orders_dir/накладные 16.12.zip" "$(unix_path "$archive_win")"
(( ${#archive_win} > 260 )) || fail "the test archive's path is not beyond the limit"
expect_too_long "$archive_win" "$archive_win"

# The archive fits, but the merged file's name beside it does not.
archive_win="$(deep_folder 230)\\накладные 16.12.zip"
mkdir -p "$(dirname "$(unix_path "$archive_win")")"
cp "$orders_dir/накладные 16.12.zip" "$(unix_path "$archive_win")"
(( ${#archive_win} < 260 )) || fail "the second test archive's path is not within the limit"
expect_too_long "$archive_win" "накладные 16.12_Brenvik_MERGED_4up.pdf"
echo "PASS: archives and merged files beyond the path limit end in the error window saying the path is too long"
