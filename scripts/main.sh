#!/usr/bin/env bash
# Builds everything and runs the main job with the bundled model database.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
source scripts/wine-env.sh
mkdir -p out
# Wine's own processes leave the virtual display before it goes away.
xvfb-run -a -s "-screen 0 1280x1024x24" \
    bash -c 'wine build/bin/tarvexhost.exe "$@"; status=$?; wineserver -k; exit $status' \
    tarvexhost "$@"
