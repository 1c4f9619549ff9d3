#!/bin/sh
# Runs a Windows test program under Wine in the build's own prefix.
# Usage: run-wine.sh WINE PREFIX --init | run-wine.sh WINE PREFIX PROGRAM [ARGS...]
set -eu
wine=$1
export WINEPREFIX=$2
shift 2
# Headless and quiet: no Mono or Gecko installer prompts, no debug channels. No menu builder either: for
# each shortcut saved it reads the file a moment later (a test removing it then meets a sharing violation)
# and writes menu entries into the machine's own home.
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
# Wine maps Unix file names through the locale's character set; the Cyrillic program folder needs UTF-8.
export LC_ALL="${BRENVIK_WINE_LOCALE:-C.UTF-8}"
if [ "$1" = --init ]; then
    if [ ! -f "$WINEPREFIX/.brenvik-ready" ]; then
        mkdir -p "$WINEPREFIX"
        "$wine" wineboot -i
        touch "$WINEPREFIX/.brenvik-ready"
    fi
    # Wine links the user's folders of a prefix to the home folder's; folders of the prefix's own keep
    # what the tests write there (shortcuts on the desktop) out of the machine's home.
    for link in "$WINEPREFIX"/drive_c/users/*/Desktop "$WINEPREFIX"/drive_c/users/*/Downloads; do
        if [ -L "$link" ]; then
            rm "$link"
            mkdir "$link"
        fi
    done
    exit 0
fi
# The Windows build makes the test programs once the library cache is complete.
if [ ! -f "$1" ]; then
    echo "SKIP: $1 has not been built (scripts/build-windows builds it)"
    exit 77
fi
exec "$wine" "$@"
