#!/usr/bin/env bash
# The instruction opens in the seller's language, from the result window and from the Explorer menu, at
# 96 and 144 DPI. A stand-in for the web browser and for the program that opens .html files records what
# it is given: at 96 DPI the result window's «Инструкция» hands the browser the Russian page, and after a
# change to Kazakh «Нұсқаулық» the Kazakh one; the menu, written again on that change, then names the
# Kazakh page in its instruction item, whose command, run as Explorer runs it, opens that page. At 144 DPI
# the same from Kazakh to Russian.
# In a Wine prefix of its own, since it changes which programs open web pages and .html files; its DPI
# is changed in place.
screen=1920x1080
set -- "$1" "$2/instruction"
source "$(dirname "$0")/common.sh"

prepare_prefix

# The stand-in, registered as the browser (http) and as the program for .html files.
browser_dir=$work/browser
opened=$browser_dir/opened.txt
mkdir -p "$browser_dir"
cp "$windows_build/args_helper.exe" "$browser_dir/browser.exe"
rm -f "$opened"
browser_command="\"$(winepath -w "$browser_dir/browser.exe")\" \"%1\""
wine reg add 'HKCR\http\shell\open\command' /ve /d "$browser_command" /f >/dev/null 2>&1 ||
  fail "the stand-in could not be registered for web addresses"
wine reg add 'HKCR\.html' /ve /d BrenvikTestPage /f >/dev/null 2>&1 || fail "no .html class could be set"
wine reg add 'HKCR\BrenvikTestPage\shell\open\command' /ve /d "$browser_command" /f >/dev/null 2>&1 ||
  fail "the stand-in could not be registered for .html files"

# Waits until the stand-in has recorded N lines and prints the last.
nth_opened() {
  local i
  for ((i = 0; i < 300; i++)); do
    if [[ -f $opened && $(tr -d '\r' <"$opened" | grep -c .) -ge $1 ]]; then
      tr -d '\r' <"$opened" | grep . | sed -n "${1}p"
      return 0
    fi
    sleep 0.2
  done
  fail "the stand-in browser was not started a ${1}. time; it recorded: $(cat "$opened" 2>/dev/null)"
}

# The address the program gives for a page of the program folder's help folder.
page_url() {
  python3 - "$app_win\\help\\$1" <<'PY'
import sys, urllib.parse
print("file:///" + urllib.parse.quote(sys.argv[1].replace("\\", "/"), safe="/:"))
PY
}

# By language: the result window's instruction, language and close buttons, the language window's
# button and the instruction's page.
declare -A words=(
  [ru]='Инструкция|Сменить язык|Русский|Закрыть|Instruction.html'
  [kk]='Нұсқаулық|Тілді ауыстыру|Қазақша|Жабу|Instruction-kk.html'
)
count=0
for dpi in 96 144; do
  languages=(ru kk)
  [[ $dpi == 96 ]] || languages=(kk ru)
  set_dpi $dpi
  install_program
  save_language "${languages[0]}"
  IFS='|' read -r help change _ _ page <<<"${words[${languages[0]}]}"
  start_program "$orders_win\\накладные 16.12.zip" 4
  press "$help"
  ((count += 1))
  got=$(nth_opened $count)
  [[ $got == "$(page_url "$page")" ]] || fail "${languages[0]} at $dpi DPI: the browser was given $got"

  IFS='|' read -r help _ language close page <<<"${words[${languages[1]}]}"
  press "$change"
  press "$language"
  dismiss_box
  press "$help"
  ((count += 1))
  got=$(nth_opened $count)
  [[ $got == "$(page_url "$page")" ]] || fail "${languages[1]} at $dpi DPI: the browser was given $got"
  press "$close"
  status=$(wait_program)
  [[ $status == 0 ]] || fail "exit status $status after the result window was closed at $dpi DPI"

  # The menu's instruction item after the change: the same row, naming the page, below both roots.
  for root in "${menu_roots[@]}"; do
    command=$(registry_tree "$root\\shell\\MergeBrenvik" | sed -n 's/^shell\\05_help\\command|@|//p')
    [[ $command == "cmd.exe /c start \"\" \"$app_win\\help\\$page\"" ]] ||
      fail "after the change to ${languages[1]} the menu's instruction item below $root reads: $command"
  done
  # Run as Explorer runs it: the command line as it stands.
  wine "$windows_build/args_helper.exe" --run "$command" >/dev/null 2>&1 || fail "the item's command did not run"
  ((count += 1))
  got=$(nth_opened $count)
  [[ $got == "$app_win\\help\\$page" || $got == "$(page_url "$page")" ]] ||
    fail "the menu's item opened $got after the change to ${languages[1]}"
done
[[ -f $app_dir/help/Instruction-kk.html ]] || fail "the package has no Kazakh page"
grep -q '<input type="radio" name="lang" id="lang-kk" checked>' "$app_dir/help/Instruction-kk.html" ||
  fail "the Kazakh page does not open on its Kazakh part"
echo "PASS: at 96 and 144 DPI the instruction opens in Russian and in Kazakh, from the result window and" \
  "from the menu"
