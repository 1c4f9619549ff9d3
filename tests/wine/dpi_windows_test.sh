#!/usr/bin/env bash
# The error, layout choice and result windows at 144 DPI (Windows' 150 % display scaling), in both
# languages, read back from the screen: a screenshot of each window, cut to the inner rectangle the probe
# reports, must show every text the window has to show, whole (tests/support/ocr_check.py, as the Linux
# windows' test uses it). The texts come from the catalogue through the Linux build's window gallery
# (BRENVIK_WINDOW_GALLERY), and the run's summary from the result window's own label. The error window
# reports a damaged archive deep below folders with long names; the choice and result windows come from
# a start without arguments. Each language starts from a fresh history, so that every button of the result
# window is enabled: the pale grey of a disabled button's text on Windows is more than OCR reads (the
# Linux windows' test covers the result without new waybills).

# A screen as large as a seller's at 150 %: at 144 DPI the result window is wider than 1024 pixels.
screen=1920x1080
# The DPI is set in a Wine prefix of this test's own, so that it reaches no other test.
[[ $2 == */dpi-144 ]] || set -- "$1" "$2/dpi-144"
source "$(dirname "$0")/common.sh"

need_catalogue

prepare_prefix
set_dpi 144

damaged_win='C:\users\Айгерим\Документы\Заказы Kaspi за декабрь\Склад Алматы\накладные_16.12.zip'
damaged=$(unix_path "$damaged_win")
mkdir -p "$(dirname "$damaged")"
# A ZIP header, then nothing of an archive.
python3 -c 'import sys; open(sys.argv[1], "wb").write(b"PK\x03\x04" + bytes(range(256)) * 8)' "$damaged"
log_win="$app_win\\logs\\error.log"

shots=$(mktemp -d "${TMPDIR:-/tmp}/brenvik-dpi.XXXXXX")
failed=()

# Keeps the inside of the shown window as $shots/NAME.png once two looks a moment apart are the same and
# show more than a background of one colour. The window is read without the dotted mark of the control
# that has the keyboard, which OCR takes for a line of text of its own (tests/wine/work_area_test.sh
# checks the marks).
screenshot() {
  local name=$1 window left top right bottom crop previous='' now i
  probe unmark-focus
  window=$(probe buttons | grep -m1 '^window ' || true)
  [[ -n $window ]] || fail "no window for the picture $name"
  read -r _ left top right bottom <<<"$window"
  crop="$((right - left))x$((bottom - top))+$left+$top"
  for ((i = 0; i < 40; i++)); do
    sleep 0.5
    import -window root -crop "$crop" +repage "ppm:$shots/look.ppm"
    now=$(sha256sum <"$shots/look.ppm")
    if [[ $now == "$previous" && $(identify -format %k "$shots/look.ppm") -gt 1 ]]; then
      convert "$shots/look.ppm" "$shots/$name.png"
      rm "$shots/look.ppm"
      return 0
    fi
    previous=$now
  done
  fail "the window of the picture $name never stood still"
}

# Notes the window NAME as failed unless its picture shows every TEXT whole.
# Usage: check_texts NAME LANG TEXT...
check_texts() {
  local name=$1 lang=$2
  shift 2
  printf '%s\0' "$@" >"$shots/$name.txt"
  python3 "$root/tests/support/ocr_check.py" "$lang" "$shots/$name.png" "$shots/$name.txt" || failed+=("$name")
}

# The text of the shown label that holds LINE, as the probe reads it.
label_with() {
  probe texts | python3 -c '
import sys
line = " ".join(sys.argv[1].split())
labels = sys.stdin.read().split("text\n")
print(next((label.rstrip("\n") for label in labels if line in " ".join(label.split())), ""))' "$1"
}

for lang in ru kk; do
  install_program
  save_language "$lang"

  start_program "$damaged_win" 4
  buttons_when_shown 1 OK >/dev/null
  screenshot "error_$lang"
  check_texts "error_$lang" "$lang" "$(catalogue "$lang" error_pdf_failed)" \
    "$(catalogue "$lang" failure_archive_damaged "files=$damaged_win")" "$(catalogue "$lang" error_log_saved)" \
    "$log_win" "$(catalogue "$lang" error_send_log)" "$(catalogue "$lang" error_open_log_folder)" OK
  close_window "$(wait_window Brenvik)"
  status=$(wait_program)
  [[ $status == 1 ]] || fail "the damaged archive ended with status $status, 1 expected"

  start_program
  choose_in_picker "$(catalogue "$lang" choose_zip)" "$orders_win\\накладные 16.12.zip"
  layout=$(catalogue "$lang" mode_4up)
  buttons_when_shown 1 "$layout" >/dev/null
  screenshot "choice_$lang"
  check_texts "choice_$lang" "$lang" "$(catalogue "$lang" choose_mode)" "$(catalogue "$lang" mode_1up)" \
    "$layout" "$(catalogue "$lang" mode_6up)" "$(catalogue "$lang" mode_9up)" \
    "$(catalogue "$lang" sheet_trim_margins)" "$(catalogue "$lang" sheet_cut_guides)"
  probe click "$layout" || fail "the layout button could not be pressed"

  buttons_when_shown 1 "$(catalogue "$lang" change_language)" >/dev/null
  screenshot "result_$lang"
  summary=$(label_with "$(catalogue "$lang" detail_mode "mode=$layout")")
  [[ -n $summary ]] || fail "the result window shows no summary that names the layout"
  buttons=()
  for key in btn_open_all btn_open_new btn_print btn_open_folder clean_old_sheets open_help change_language \
    btn_close; do
    buttons+=("$(catalogue "$lang" "$key")")
  done
  check_texts "result_$lang" "$lang" "$(catalogue "$lang" done_title)" "$(catalogue "$lang" done_hint)" "$summary" \
    "$(catalogue "$lang" telegram_line)" "${buttons[@]}"
  close_window "$(wait_window Brenvik)"
  status=$(wait_program)
  [[ $status == 0 ]] || fail "the merge from the start without arguments ended with status $status"
done

if ((${#failed[@]})); then
  fail "at 144 DPI these windows do not show their texts whole: ${failed[*]} (pictures and texts in $shots)"
fi
rm -rf "$shots"
echo "PASS: at 144 DPI the error, layout choice and result windows showed every text whole in both languages"
