#!/usr/bin/env bash
# First start of the portable program from Explorer's menu command: a fresh Windows profile, no
# saved language, the program in a folder whose path has Cyrillic letters and a blank, and an
# archive of 40 waybills below such a path, merged four to a sheet. Then another first start, its
# language window closed by the close box, and a result window that closes by its own.
source "$(dirname "$0")/common.sh"

prepare_prefix fresh
install_program
# The shortcuts are made in the program itself, without PowerShell: switched off, it is not missed.
export WINEDLLOVERRIDES="$WINEDLLOVERRIDES;powershell.exe=d"

start_program "$orders_win\\накладные 16.12.zip" 4

# The progress window is shown for a few seconds only: the probe looks for it from inside Wine, every
# 10 ms, from before the language is chosen.
seen=$work/progress_seen
# Straight into the file, not through a pipe that would hold "watching" back until the probe ends.
wine "$windows_build/window_probe.exe" watch 'Объединение PDF' 120 >"$seen" 2>/dev/null &
watcher=$!
for ((i = 0; i < 600; i++)); do
  grep -q '^watching' "$seen" && break
  sleep 0.1
done

# The first-run language window: its first button, "Русский", has the focus and takes Return.
language=$(wait_window Brenvik)
check_buttons "the first-run language window" "$(buttons_when_shown 1 Қазақша)"
press_until_gone "$language" Return

# The result window follows the progress window; it is titled like the language window, which is gone.
result=$(wait_window Brenvik)
wait $watcher || true
grep -q '^seen' "$seen" || fail "no progress window \"Объединение PDF\" was shown before the result window"
close_window "$result"
status=$(wait_program)
[[ $status == 0 ]] || fail "exit status $status after the result window was closed"

# The sheets next to the archive: all 40 waybills are new, so one file with ten 4-up sheets.
out="$orders_dir/накладные 16.12_Brenvik_MERGED_4up.pdf"
[[ -f $out ]] || fail "no merged file $out"
[[ ! -e "$orders_dir/накладные 16.12_Brenvik_NEW_MERGED_4up.pdf" ]] || fail "a separate new-waybills file was written although all were new"
sheets=$(grep -a -c -E '/Type ?/Page([^s]|$)' "$out" || true)
[[ $sheets == 10 ]] || fail "the merged file has $sheets sheets, 10 expected"

# The history beside the program names every waybill with layout 4.
history=$app_dir/waybill_history.csv
[[ -f $history ]] || fail "no waybill_history.csv in the program folder"
for i in $(seq -f '%04g' 1 40); do
  grep -q "Накладная $i.pdf.*4" "$history" || fail "the history has no layout-4 entry for Накладная $i.pdf"
done

# The settings in the per-user data folder: the chosen language and the workplace flag.
settings=$(local_app_data)/Brenvik/data/settings.json
[[ -f $settings ]] || fail "no settings at $settings"
# Fails unless the settings hold Russian and the workplace flag.
check_settings() {
  python3 - "$settings" <<'PY' || fail "settings $1: $(cat "$settings")"
import json, sys
settings = json.load(open(sys.argv[1], encoding="utf-8"))
sys.exit(0 if settings.get("lang") == "ru" and settings.get("workplace_ready") is True else 1)
PY
}
check_settings "after Русский was chosen"

# The workplace check registered the menu below both roots, naming this folder's Brenvik.exe ...
check_menu
# ... and made both shortcuts, with nothing logged.
users=$WINEPREFIX/drive_c/users
[[ -n $(find -L "$users" -path '*/Desktop/Brenvik.lnk' -size +0) ]] || fail "no Brenvik.lnk on the desktop"
[[ -n $(find -L "$users" -path '*/Start Menu/Programs/Brenvik.lnk' -size +0) ]] ||
  fail "no Brenvik.lnk in the Start menu's programs folder"
log=$app_dir/logs/error.log
[[ ! -e $log ]] || fail "the first start logged a failure: $(cat "$log")"

# Another first start, the settings gone: this time the language window goes by its close box, which
# saves the system's language, and the result window of the merge that follows must still close by its
# own close box, not only by its "Закрыть" button.
rm -f "$settings"
start_program "$orders_win\\накладные 16.12.zip" 1
language=$(wait_window Brenvik)
close_window "$language"
result=
for ((i = 0; i < 600; i++)); do
  [[ -s $work/status ]] && fail "the program ended (status $(cat "$work/status")) before its result window appeared"
  result=$(xdotool search --onlyvisible --name '^Brenvik$' 2>/dev/null | grep -vx "$language" | head -n1 || true)
  [[ -n $result ]] && break
  sleep 0.1
done
[[ -n $result ]] || fail "no result window after the language window was closed by its close box"
close_window "$result" "the result window did not close by its close box after a first start whose language window was closed by its own"
status=$(wait_program)
[[ $status == 0 ]] || fail "exit status $status after the result window was closed by its close box"
check_settings "after the language window was closed"
echo "PASS: first start merged 40 waybills, wrote history, settings and the Explorer menu; after a first start" \
  "whose language window was closed by its close box, the result window closed by its own"
