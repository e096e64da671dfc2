#!/usr/bin/env bash
# Builds everything and runs every test under Wine, windows on a virtual
# display. Arguments go to ctest (e.g. -R NAME). A failed test is run once
# more before it counts: the window tests drive real windows, whose timing
# under a loaded machine is not always theirs.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/build.sh"
cd "$root"
source scripts/wine-env.sh
exec xvfb-run -a -s "-screen 0 1280x1024x24" \
    bash -c 'source scripts/wine-env.sh && tarvex_wine_up && exec ctest --preset default --repeat until-pass:2 "$@"' \
    tarvextests "$@"
