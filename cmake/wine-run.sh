#!/bin/sh
# Runs a Windows program under Wine with the scripts' prefix and settings.
# The program's output goes through a file of its own: should it start one of
# Wine's own long-lived processes, that process inherits the file, not the
# caller's pipe, and the caller (ctest) never waits on it.
here=$(cd "$(dirname "$0")/.." && pwd)
: "${WINEPREFIX:=$here/build/wineprefix}"
export WINEPREFIX
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winedbg.exe=d"
export WINEARCH=win32
log=$(mktemp "${TMPDIR:-/tmp}/tarvex-run.XXXXXX") || exit 1
trap 'rm -f "$log"' EXIT
wine "$@" </dev/null >"$log" 2>&1
status=$?
cat "$log"
exit $status
