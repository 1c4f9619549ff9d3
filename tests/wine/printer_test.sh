#!/usr/bin/env bash
# The printer that the tests of printing give the Wine prefix (add_test_printer), seen through the system's
# print dialog as a program meets it: before it is added the dialog only says that a printer must be
# installed; once added it is the default printer, the dialog offers it, Cancel prints nothing and OK prints
# the page into the printer's file as PostScript. In a Wine prefix of its own, made anew without a printer.
# (common.sh starts the test again under Xvfb with the arguments it is given, the folder already added.)
[[ $2 == */printer ]] || set -- "$1" "$2/printer"
source "$(dirname "$0")/common.sh"

prepare_prefix fresh
rm -f "$printed_file"

# Asks with the system's print dialog in the background; what test_printer.exe printed lands in $work/asked.
ask() {
  rm -f "$work/asked"
  (
    answer=$(wine "$windows_build/test_printer.exe" ask 2>/dev/null | tr -d '\r')
    echo "${answer:-nothing}" >"$work/asked"
  ) &
}

# Prints what the asking printed once it has ended.
answer() { wait_written "$work/asked" "the print dialog was still open 60 seconds after it was answered"; }

# Wine also lists the printers CUPS knows; a machine with some cannot show the dialog without one.
found=$(printers)
if [[ $found == "no default" ]]; then
  ask
  shown=''
  for ((i = 0; i < 300; i++)); do
    shown=$(probe texts "$print_dialog_title")
    [[ -n $shown ]] && break
    sleep 0.2
  done
  grep -q 'install a printer' <<<"$shown" || fail "without a printer the print dialog showed: $shown"
  probe click OK "$print_dialog_title" || fail "the box saying there is no printer has no OK button"
  [[ $(answer) == cancelled ]] || fail "without a printer the print dialog answered: $(cat "$work/asked")"
else
  echo "NOTE: Wine lists printers of this machine before the test printer is added: $found"
fi

add_test_printer
add_test_printer
found=$(printers)
grep -qx "printer $test_printer $printed_file" <<<"$found" || fail "the printers listed: $found"
[[ $(grep -c "^printer $test_printer " <<<"$found") == 1 ]] || fail "adding the printer twice listed: $found"

ask
wait_print_dialog
probe click Cancel "$print_dialog_title" || fail "the print dialog has no Cancel button"
asked=$(answer)
[[ $asked == cancelled ]] || fail "the print dialog, cancelled, answered: $asked"
[[ ! -e $printed_file ]] || fail "a cancelled print dialog printed into $printed_file"

ask
wait_print_dialog
probe click OK "$print_dialog_title" || fail "the print dialog has no OK button"
asked=$(answer)
[[ $asked == "printed $test_printer" ]] || fail "the print dialog, answered with OK, gave: $asked"
[[ -f $printed_file ]] || fail "nothing was printed into $printed_file"
head -n1 "$printed_file" | grep -q '^%!PS-Adobe' || fail "what was printed is no PostScript: $(head -c 200 "$printed_file")"
grep -aqx '%%Title: Brenvik test page' "$printed_file" || fail "the printed file holds another document"
grep -aqx '%%Pages: 1' "$printed_file" || fail "the printed file does not hold one page"
# The printer's own paper, which the tests of printing on A4 count on being another.
grep -aqx '%%BeginFeature: \*PageSize Letter' "$printed_file" || fail "the printer's own paper is not Letter:" \
  "$(grep -a 'PageSize' "$printed_file")"
echo "PASS: without a printer the print dialog said so; the test printer was the default printer, offered by" \
  "the dialog, which printed nothing when cancelled and one page of PostScript into $printed_file on OK"
