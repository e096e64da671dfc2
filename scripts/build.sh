#!/usr/bin/env bash
# Installs what is missing, then configures (until a configure has succeeded:
# later builds re-run it themselves when a CMake file changes) and builds
# everything under build/. Two commands started together build one after the
# other, never into the build folder at the same time.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/setup.sh"
mkdir -p "$root/build"
exec 9>"$root/build/build.lock"
flock 9
cd "$root"
if [ ! -f build/Makefile ]; then
    cmake --preset default >/dev/null
fi
# The progress lines are noise; warnings and errors stay, and a failed build
# fails the command.
set +e
cmake --build --preset default -- --no-print-directory 2>&1 | grep -v -E '^\[ *[0-9]+%\]'
status=${PIPESTATUS[0]}
set -e
if [ "$status" -ne 0 ]; then
    echo "build failed (status $status)" >&2
    exit "$status"
fi
