#!/usr/bin/env bash
# Deleting old sheets from the result window: the question names them, a long name broken at its
# separators, never inside a word; after «Да» a box says how many went to the Recycle Bin and which file
# stayed and why: one held open by another program. At 96 and 144 DPI, in Russian, then in Kazakh.
screen=1920x1080
source "$(dirname "$0")/common.sh"

# Sheets of an earlier run, five days old, beside the archive: one with a name too long for a line.
long_name='Заказы_магазина_Айгерим_на_шестнадцатое_декабря_Brenvik_NEW_MERGED_4up.pdf'
held_name='открытый_Brenvik_MERGED.pdf'

# Runs the merge in language $1, deletes the old sheets from the result window with the buttons $2 (the
# tidy button), $3 (yes) and $4 (close), and leaves the texts of the question and of the report in
# $question and $report.
tidy_up() {
  local name i
  save_language "$1"
  for name in "$long_name" "$held_name" "старый_Brenvik_MERGED_9up.pdf"; do
    echo "%PDF-1.4 old" >"$orders_dir/$name"
    touch -d '5 days ago' "$orders_dir/$name"
  done
  hold_file "$orders_win\\$held_name" 1
  start_program "$orders_win\\накладные 16.12.zip" 4
  buttons_when_shown 1 "$2" >/dev/null
  press "$2"
  # The question, the program's own window, over the result window.
  buttons_when_shown 2 "$3" >/dev/null
  question=$(probe texts)
  [[ $question == *"старый_Brenvik"* ]] || fail "$1: the question does not name the old sheets: $question"
  press "$3"
  for ((i = 0; i < 300; i++)); do
    report=$(probe texts)
    [[ $report == *"$held_name"* && $report != *"старый_Brenvik"* ]] && break
    sleep 0.2
  done
  dismiss_box
  let_go
  press "$4"
  status=$(wait_program)
  [[ $status == 0 ]] || fail "$1: exit status $status after the result window was closed"
  [[ ! -e $orders_dir/$long_name && ! -e "$orders_dir/старый_Brenvik_MERGED_9up.pdf" ]] ||
    fail "$1: the old sheets that nobody held are still there"
  [[ -e $orders_dir/$held_name ]] || fail "$1: the sheet held open is gone"
  rm -f "$orders_dir/$held_name"
}

# Fails unless the long name in the question breaks only at its separators: after "_", "-", ")", before
# "." or "(", or at a blank (which goes).
check_breaks() {
  python3 - "$question" "$long_name" <<'PY' || fail "the question breaks the long name inside a word: $question"
import sys
question, name = sys.argv[1], sys.argv[2]
lines = [line for line in question.splitlines() if line and line != "text"]
for first, second in zip(lines, lines[1:]):
    joined, spaced = first[-8:] + second[:8], first[-8:] + " " + second[:8]
    if joined not in name and spaced not in name:
        continue  # not a break inside the name
    if first.endswith(("_", "-", ")")) or second.startswith((".", "(")) or spaced in name:
        continue
    sys.exit(1)
# The name is in the question whole, line breaks aside.
sys.exit(0 if name.replace(" ", "") in "".join(lines).replace(" ", "") else 1)
PY
}

# By language: the tidy button, yes, close, then the report's count and the held sheet's line.
declare -A words=(
  [ru]="Удалить PDF старше 3 дней|Да|Закрыть|Перемещено в корзину файлов: 2.|$held_name — открыт в другой программе"
  [kk]="3 күннен ескі PDF-ті жою|Иә|Жабу|Себетке жылжытылған файлдар: 2.|$held_name — басқа бағдарламада ашық"
)
for dpi in 96 144; do
  use_dpi $dpi
  install_program
  for lang in ru kk; do
    IFS='|' read -r tidy yes close counted held <<<"${words[$lang]}"
    tidy_up "$lang" "$tidy" "$yes" "$close"
    printf '%s at %s DPI, the question:\n%s\nThe report:\n%s\n' "$lang" $dpi "$question" "$report"
    check_breaks
    [[ $report == *"$counted"* ]] || fail "$lang at $dpi DPI: the report does not count the two sheets: $report"
    [[ $report == *"$held"* ]] || fail "$lang at $dpi DPI: the report does not name the held sheet and why: $report"
  done
done
echo "PASS: at 96 and 144 DPI the old sheets went to the Recycle Bin and the report said so and named the one" \
  "held open, in both languages"
