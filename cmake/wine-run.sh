#!/bin/sh
# Runs a Windows program under Wine with a prefix of its own inside the build
# folder, no debug chatter and no Mono/Gecko installer on first start.
here=$(cd "$(dirname "$0")/.." && pwd)
: "${WINEPREFIX:=$here/build/wineprefix}"
export WINEPREFIX
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
export WINEARCH=win32
exec wine "$@"
