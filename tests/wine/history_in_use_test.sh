#!/usr/bin/env bash
# waybill_history.csv held open by a second process, as a spreadsheet program holds it: the run stops
# with the error window's words that the file is open in another program, naming it; no merged file
# stays behind, the history keeps its bytes and is never set aside as unreadable. Once the file is let
# go, the same archive merges.
source "$(dirname "$0")/common.sh"

prepare_prefix
install_program
save_language

archive_win="$orders_win\\накладные 16.12.zip"
history=$app_dir/waybill_history.csv
history_win="$app_win\\waybill_history.csv"

# Runs the archive to its result window and closes it; fails unless the run succeeds.
merge_to_result() {
  start_program "$archive_win" 4
  close_window "$(wait_window Brenvik)"
  local status
  status=$(wait_program)
  [[ $status == 0 ]] || fail "$1: exit status $status after the result window was closed, 0 expected"
}

listing() {
  (cd "$1" && find . -path ./logs -prune -o -print | LC_ALL=C sort)
}

# The first run writes the history and the merged file.
merge_to_result "first run"
[[ -f $history ]] || fail "the first run wrote no history"

expected_words='Файл открыт в другой программе:'
# Shared for reading, the history is read and the run stops when it cannot be replaced; shared for
# nothing or for deleting only, it cannot even be opened for reading, and the run stops there.
for share in 1 0 4; do
  case_name="history held with sharing $share"
  if [[ $share == 1 ]]; then failed_step='cannot replace the file'; else failed_step='cannot open the file'; fi
  cp "$history" "$work/history.before"
  orders_before=$(listing "$orders_dir")
  app_before=$(listing "$app_dir")
  rm -f "$app_dir/logs/error.log"

  hold_file "$history_win" $share
  start_program "$archive_win" 4
  window=$(wait_window Brenvik)
  texts=$(probe texts) || fail "$case_name: the error window's texts could not be read"
  press_until_gone "$window" Return
  status=$(wait_program)
  let_go

  [[ $status == 1 ]] || fail "$case_name: exit status $status, 1 expected"
  # Wrapping may break the lines anywhere between words; the words are compared without the breaks.
  flat=$(tr '\n' ' ' <<<"$texts")
  [[ $flat == *"$expected_words"* ]] || fail "$case_name: the error window lacks \"$expected_words\": $texts"
  [[ $flat == *waybill_history.csv* ]] || fail "$case_name: the error window does not name waybill_history.csv: $texts"
  log=$app_dir/logs/error.log
  grep -q "waybill_history.csv: .*$failed_step" "$log" ||
    fail "$case_name: the error log does not keep the system's message about the history: $(cat "$log")"
  cmp -s "$history" "$work/history.before" || fail "$case_name: the history changed"
  [[ $(listing "$app_dir") == "$app_before" ]] || fail "$case_name: the program folder changed (set aside or left a temporary file): $(diff <(echo "$app_before") <(listing "$app_dir"))"
  [[ $(listing "$orders_dir") == "$orders_before" ]] || fail "$case_name: the archive's folder changed (a merged file left behind): $(diff <(echo "$orders_before") <(listing "$orders_dir"))"
  echo "ok: $case_name: ${flat:0:200}"
done

# Let go, the same archive merges again and the history is written.
merge_to_result "history let go"
cmp -s "$history" "$work/history.before" && fail "the history was not written after it was let go"
echo "PASS: a history held open stops the run with the in-use words and is kept; let go, the run succeeds"
