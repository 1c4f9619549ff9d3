#!/usr/bin/env bash
# The remove and install modes: each ends in its message box, answered with Return, and status 0; an
# install that fails ends in its error box and status 1. The boxes belong to an invisible main window,
# as the windows of every other step do.
source "$(dirname "$0")/common.sh"

prepare_prefix
install_program
save_language

# Starts the program with the arguments, checks that its message box belongs to a hidden window (the
# install mode's question is the program's own window, answering in the program's language), answers it
# with Return and prints the status.
answer_with_return() {
  start_program "$@"
  local box owner
  box=$(wait_window Brenvik)
  if owner=$(probe owner); then
    [[ $owner == "owner hidden" ]] || fail "the box of $1: $owner, owner hidden expected"
  else
    probe buttons | grep -q 'Нет$' || fail "the question of $1 does not answer in Russian: $(probe buttons)"
  fi
  press_until_gone "$box" Return
  wait_program
}

status=$(answer_with_return --uninstall)
[[ $status == 0 ]] || fail "--uninstall ended with status $status"
check_no_menu

# Return answers the question with its default, no: the instruction is not opened.
status=$(answer_with_return --INSTALL ignored-argument)
[[ $status == 0 ]] || fail "--INSTALL ended with status $status"
check_menu

# Without Brenvik.exe in its folder (the program renamed) the install mode cannot register the menu:
# its error box, and status 1; the menu is left as it was.
[[ $(answer_with_return --uninstall) == 0 ]] || fail "the second --uninstall failed"
mv "$app_dir/Brenvik.exe" "$app_dir/Brenvik 2.00.exe"
exe_name="Brenvik 2.00.exe"
status=$(answer_with_return --install)
[[ $status == 1 ]] || fail "--install without Brenvik.exe ended with status $status, 1 expected"
check_no_menu
echo "PASS: --uninstall removed both menu trees, --INSTALL wrote them again, a failed --install ended with 1"
