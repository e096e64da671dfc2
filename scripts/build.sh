#!/usr/bin/env bash
# Configures and builds everything under build/ with the default presets.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake --preset default >/dev/null
cmake --build --preset default -- --no-print-directory | grep -v -E '^\[ *[0-9]+%\]' || true
test -f build/bin/Tarvex.dll
