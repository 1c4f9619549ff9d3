#!/usr/bin/env bash
# The result window of the Windows program changes its language twice, Russian to Kazakh and back, each
# time through the language window and the box that confirms it. After each change every button still
# lies inside the window, where it stood before, and no text is cut: the window neither moves nor grows.
# The language window's buttons hold their texts too.
source "$(dirname "$0")/common.sh"

prepare_prefix
install_program
save_language

start_program "$orders_win\\накладные 16.12.zip" 4

# Waits until `probe click TEXT` finds its button, then presses it.
press() {
  local i
  for ((i = 0; i < 300; i++)); do
    probe click "$1" && return 0
    [[ -s $work/status ]] && fail "the program ended before a button \"$1\" appeared"
    sleep 0.2
  done
  fail "no button \"$1\" appeared"
}

# Answers the box that confirms the change, until it is gone: an answer that reaches a box still being
# set up is lost, as a click would be.
dismiss_box() {
  local i answered=no
  for ((i = 0; i < 300; i++)); do
    if probe dismiss; then
      answered=yes
    elif [[ $answered == yes ]]; then
      return 0
    fi
    sleep 0.5
  done
  [[ $answered == yes ]] || fail "no message box appeared after the change of language"
  fail "the message box after the change of language could not be answered"
}

places() { cut -d' ' -f1-5 <<<"$1"; }

before=$(buttons_when_shown 1 "Сменить язык")
[[ $(grep -c '^button' <<<"$before") == 8 ]] || fail "the result window shows no eight buttons: $before"
check_buttons "Russian" "$before"

# Changes the language with the result window's button $1 and the language window's button $2; the
# result window then offers the change with the button $3, its buttons inside it and where they were.
change_language() {
  local after
  press "$1"
  # The language window over the result window: its buttons too hold their texts.
  check_buttons "the language window" "$(buttons_when_shown 2 "$2")"
  press "$2"
  dismiss_box
  after=$(buttons_when_shown 1 "$3")
  check_buttons "after $2" "$after"
  [[ $(places "$after") == "$(places "$before")" ]] ||
    fail "after $2 the window or its buttons moved or grew:"$'\n'"$before"$'\n'"$after"
}

change_language "Сменить язык" "Қазақша" "Тілді ауыстыру"
change_language "Тілді ауыстыру" "Русский" "Сменить язык"

press "Закрыть"
status=$(wait_program)
[[ $status == 0 ]] || fail "exit status $status after the result window was closed"
echo "PASS: two changes of language left all eight buttons inside the result window, in their places"
