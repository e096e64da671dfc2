#!/usr/bin/env bash
# Builds everything and runs a command of the workbench host (by default the
# main job: trace the default model of the bundled database). Paths on the
# command line are the caller's: they resolve against the folder the command
# was started in, and the main job writes out/ there.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/build.sh"
source "$root/scripts/wine-env.sh"

# Under Wine a program whose server is stopped under it ends with status 0:
# the host writes its real status to this file as its last act, and a run
# that did not finish is reported as the failure it is.
status_file=$(mktemp "${TMPDIR:-/tmp}/tarvexhost-status.XXXXXX")
trap 'rm -f "$status_file"' EXIT
export TARVEX_STATUS_FILE="$status_file"
: >"$status_file"

set +e
if [ "${1:-}" = editor ]; then
    # The editor is for a person at a desktop: it runs on the user's display
    # (and says so, and fails, where there is none).
    (tarvex_wine_up && exec wine "$root/build/bin/tarvexhost.exe" "$@")
else
    # The other commands make windows too, on a virtual display of their own.
    xvfb-run -a -s "-screen 0 1280x1024x24" \
        bash -c 'source "$1/scripts/wine-env.sh" && tarvex_wine_up && shift && exec wine "$@"' \
        tarvexhost "$root" "$root/build/bin/tarvexhost.exe" "$@"
fi
status=$?
set -e
recorded=$(cat "$status_file")
if [ -z "$recorded" ]; then
    echo "tarvexhost did not finish (it was stopped or crashed; exit status $status)" >&2
    [ "$status" -ne 0 ] || status=1
elif [ "$status" -eq 0 ]; then
    status=$recorded
fi
exit "$status"
