#!/usr/bin/env bash
# Builds everything and runs every test under Wine, windows on a virtual display.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
source scripts/wine-env.sh
xvfb-run -a -s "-screen 0 1280x1024x24" ctest --preset default "$@"
