#!/usr/bin/env bash
# The result window of the Windows program changes its language twice, Russian to Kazakh and back, each
# time through the language window and the box that confirms it. After each change every button still
# lies inside the window, where it stood before, and no text is cut: the window neither moves nor grows.
# The language window's buttons hold their texts too.
source "$(dirname "$0")/common.sh"

prepare_prefix
install_program
save_language

# From the moment the result window appears its buttons show only the texts they settle on: the room
# for the other language is measured before the window is shown, never by showing that language's texts
# on it (which Windows draws at once, and a click then finds no button it saw).
probe button-texts 3 >"$work/button_texts" &
watching=$!
start_program "$orders_win\\накладные 16.12.zip" 4

places() { cut -d' ' -f1-5 <<<"$1"; }

before=$(buttons_when_shown 1 "Сменить язык")
[[ $(grep -c '^button' <<<"$before") == 8 ]] || fail "the result window shows no eight buttons: $before"
check_buttons "Russian" "$before"
wait "$watching" || fail "the result window was not seen from the moment it appeared"
settled=$(grep '^button' <<<"$before" | cut -d' ' -f7-)
while read -r text; do
  grep -qxF -- "$text" <<<"$settled" ||
    fail "a button of the result window showed \"$text\" for a moment; it settled on:"$'\n'"$settled"
done <"$work/button_texts"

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
