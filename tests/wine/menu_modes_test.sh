#!/usr/bin/env bash
# The remove and install modes: each ends in its message box, answered with Return, and status 0.
source "$(dirname "$0")/common.sh"

prepare_prefix
install_program
save_language

start_program --uninstall
box=$(wait_window Brenvik)
focus_window "$box"
xdotool key --clearmodifiers Return || true
status=$(wait_program)
[[ $status == 0 ]] || fail "--uninstall ended with status $status"
check_no_menu

# Return answers yes; no Instruction.html stands directly in the program folder, so nothing opens.
start_program --INSTALL ignored-argument
box=$(wait_window Brenvik)
focus_window "$box"
xdotool key --clearmodifiers Return || true
status=$(wait_program)
[[ $status == 0 ]] || fail "--INSTALL ended with status $status"
check_menu
echo "PASS: --uninstall removed both menu trees, --INSTALL wrote them again"
