#!/usr/bin/env bash
# Printing from the result window of the Windows program, through its print preview to the system's print
# dialog, in both languages. The preview, found by its title naming the merged file, shows the sheet count
# line and its buttons hold their texts. In Kazakh, first with no printer in the prefix, its print command
# ends in our message box in Kazakh (the system's language is English); once the test printer is added, the
# same command offers it in the print dialog, and OK prints every sheet on A4 as PostScript and closes the
# preview. In Russian, Cancel in the dialog prints nothing and leaves the preview open; Escape closes it.
# Each run ends with status 0 once the result window is closed with Alt+F4, which only a window holding the
# keyboard takes: closing the preview gives it back to the result window. The texts come from the catalogue
# through the Linux build's window gallery (BRENVIK_WINDOW_GALLERY). In a Wine prefix of its own, made anew
# without a printer.
# (common.sh starts the test again under Xvfb with the arguments it is given, the folder already added.)
[[ $2 == */print ]] || set -- "$1" "$2/print"
source "$(dirname "$0")/common.sh"

need_catalogue

prepare_prefix fresh
rm -f "$printed_file"

# Six waybills (make_archives.py): two sheets in layout 4.
archive_win="$orders_win\\накладные 17.12.zip"
sheets=2
merged_name='накладные 17.12_Brenvik_MERGED_4up.pdf'

# True when a label or text box of the shown window TITLE reads TEXT, white space aside.
shows_text() {
  probe texts "$1" | python3 -c '
import sys
wanted = " ".join(sys.argv[1].split())
labels = sys.stdin.read().split("text\n")
sys.exit(0 if any(" ".join(label.split()) == wanted for label in labels) else 1)' "$2"
}

# Waits up to 60 seconds until the shown window TITLE reads TEXT; fails saying what it read instead.
wait_text() {
  local i
  for ((i = 0; i < 300; i++)); do
    shows_text "$1" "$2" && return 0
    [[ -s $work/status ]] && fail "the program ended (status $(cat "$work/status")) before \"$1\" read \"$2\""
    sleep 0.2
  done
  fail "the window \"$1\" does not read \"$2\"; it reads:"$'\n'"$(probe texts "$1")"
}

# Merges the archive in language LANG and opens the print preview from the result window's button. Sets
# $preview to the preview's window and $preview_title to its title.
open_preview() {
  local lang=$1 print pages
  install_program
  save_language "$lang"
  start_program "$archive_win" 4
  print=$(catalogue "$lang" btn_print)
  buttons_when_shown 1 "$print" >/dev/null
  pages=$(grep -a -c -E '/Type ?/Page([^s]|$)' "$orders_dir/$merged_name" || true)
  [[ $pages == "$sheets" ]] || fail "the merged file has $pages sheets, $sheets expected"
  probe click "$print" || fail "the result window's button \"$print\" could not be pressed"
  preview_title=$(catalogue "$lang" print_title "name=$merged_name")
  preview=$(wait_window "$preview_title")
  wait_text "$preview_title" "$(catalogue "$lang" print_sheet_of number=1 total=$sheets)"
  check_buttons "the preview in $lang" "$(probe buttons "$preview_title")"
}

# Presses the preview's print command in language LANG.
press_print() {
  probe click "$(catalogue "$1" print_start)" "$preview_title" || fail "the preview has no print button in $1"
}

# Waits until the print dialog is gone, after it was answered.
wait_dialog_gone() {
  local i
  for ((i = 0; i < 300; i++)); do
    [[ -z $(probe texts "$print_dialog_title") ]] && return 0
    sleep 0.2
  done
  fail "the print dialog was still there a minute after it was answered"
}

# Closes the result window and checks the program ends with status 0. WHAT names the run.
close_result() {
  close_window "$(wait_window Brenvik)" "$1: the result window did not close"
  local status
  status=$(wait_program)
  [[ $status == 0 ]] || fail "$1: exit status $status after the result window was closed, 0 expected"
}

# Kazakh: first without a printer, then with the test printer added while the program runs, as the message
# asks the seller to do.
open_preview kk
if [[ $(printers) == "no default" ]]; then
  press_print kk
  wait_text Brenvik "$(catalogue kk failure_print_no_printer "path=$orders_win\\$merged_name")"
  [[ -z $(probe texts "$print_dialog_title") ]] || fail "without a printer the system's print dialog came too"
  probe dismiss || fail "the message box saying there is no printer could not be answered"
  sleep 1
  window_shown "$preview" || fail "the preview closed after the message that there is no printer"
  no_printer=worded
else
  echo "NOTE: Wine lists printers of this machine, so the prefix is never without one: $(printers)"
  no_printer=untested
fi

add_test_printer
press_print kk
wait_print_dialog
probe click OK "$print_dialog_title" || fail "the print dialog has no OK button"
for ((i = 0; i < 1200; i++)); do
  window_shown "$preview" || break
  [[ -s $work/status ]] && fail "the program ended (status $(cat "$work/status")) while printing"
  sleep 0.1
done
window_shown "$preview" && fail "the preview was still open two minutes after the print dialog's OK"
[[ -f $printed_file ]] || fail "nothing was printed into $printed_file"
head -n1 "$printed_file" | grep -q '^%!PS-Adobe' || fail "what was printed is no PostScript: $(head -c 200 "$printed_file")"
grep -aqx "%%Pages: $sheets" "$printed_file" ||
  fail "the printed file does not hold $sheets pages: $(grep -a '^%%Pages' "$printed_file")"
# Each page draws its sheet, in bands of image rows.
python3 - "$printed_file" <<'PY' || fail "a printed page draws no image of its sheet"
import sys
pages = open(sys.argv[1], "rb").read().split(b"\n%%Page: ")[1:]
sys.exit(0 if all(b"\nimage\n" in page for page in pages) else 1)
PY
# The paper is A4 (the test printer's own is Letter): the driver sets it up once for the whole document with
# A4's size in points, and what is drawn lies in A4's printable area, higher than Letter paper.
paper=$(grep -a -e '^%%BeginFeature: \*PageSize' -e 'PageSize *\[' "$printed_file" || true)
[[ $paper == $'%%BeginFeature: *PageSize A4\n<</PageSize[595 842]>>setpagedevice' ]] ||
  fail "the printed file is not set up for A4 paper alone:"$'\n'"$paper"
read -r _ left bottom right top < <(grep -a -m1 '^%%BoundingBox:' "$printed_file" || true) || true
((left >= 0 && bottom >= 0 && right <= 595 && top <= 842 && top > 792)) ||
  fail "what was printed is not bounded by A4's printable area: $(grep -a '^%%BoundingBox' "$printed_file")"
close_result "Kazakh"

# Russian: the test printer is there; the print dialog is cancelled.
rm -f "$printed_file"
open_preview ru
press_print ru
wait_print_dialog
probe click Cancel "$print_dialog_title" || fail "the print dialog has no Cancel button"
wait_dialog_gone
sleep 1
window_shown "$preview" || fail "the preview closed after the print dialog was cancelled"
wait_text "$preview_title" "$(catalogue ru print_sheet_of number=1 total=$sheets)"
[[ ! -e $printed_file ]] || fail "a cancelled print dialog printed into $printed_file"
probe owner >/dev/null && fail "a cancelled print dialog was reported as a failure: $(probe texts)"
press_until_gone "$preview" Escape "Escape did not close the preview"
close_result "Russian"

echo "PASS: the preview named the merged file and counted its $sheets sheets in both languages; without a" \
  "printer ($no_printer) its print command said so in Kazakh; with the test printer the dialog's OK printed" \
  "$sheets A4 pages of PostScript and closed the preview, Cancel printed nothing and left it open"
