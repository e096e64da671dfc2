#!/usr/bin/env bash
# The profile that the solver (zerbin.dll) is optimised with: builds it
# instrumented in a tree of its own, with the host and the libraries it
# needs, runs the main job's work under Wine and leaves the counts, with a
# stamp file once they are complete, in the folder given. Run by the build
# (see the top CMakeLists.txt) whenever the solver's sources change.
#   profile.sh SOURCE_DIR TREE DATA
set -euo pipefail
source_dir=$1
tree=$2
data=$3

if [ ! -f "$tree/Makefile" ]; then
    cmake -S "$source_dir" -B "$tree" -DCMAKE_TOOLCHAIN_FILE="$source_dir/cmake/mingw-i686.cmake" \
        -DCMAKE_BUILD_TYPE=Release -DTARVEX_PROFILE=generate -DTARVEX_PROFILE_DIR="$data" >/dev/null
fi
# A build of its own, not a part of the calling make's: its own jobs.
unset MAKEFLAGS MFLAGS MAKELEVEL
set +e
cmake --build "$tree" --parallel 8 --target tarvexhost zerbin Tarvex qx41 kolvar -- \
    --no-print-directory 2>&1 |
    grep -v -E '^\[ *[0-9]+%\]'
status=${PIPESTATUS[0]}
set -e
if [ "$status" -ne 0 ]; then
    echo "profile: the instrumented build in $tree failed (status $status)" >&2
    exit "$status"
fi

# Counts add up from run to run: each profile starts empty.
rm -rf "$data"
mkdir -p "$data"
source "$source_dir/scripts/wine-env.sh"
tarvex_wine_up
out=$(mktemp -d "${TMPDIR:-/tmp}/tarvex-profile.XXXXXX")
log="$out/log.txt"
trap 'rm -rf "$out"' EXIT
# The main job (the default model's family) and a P-channel family. The
# build holds its lock on descriptor 9, which no Wine process may inherit.
train() {
    if ! wine "$tree/bin/tarvexhost.exe" trace "$@" </dev/null >"$log" 2>&1 9>&-; then
        echo "profile: tarvexhost trace $* failed under Wine:" >&2
        cat "$log" >&2
        exit 1
    fi
}
train --out "Z:$out\\default"
train TVP300P --out "Z:$out\\TVP300P"
if ! ls "$data"/*.gcda >/dev/null 2>&1; then
    echo "profile: the instrumented programs wrote no counts into $data" >&2
    exit 1
fi
touch "$data/trained.stamp"
