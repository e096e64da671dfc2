#!/usr/bin/env bash
# Installs what the build and the tests need on a Debian 12 machine; quiet
# and quick when everything is already there.
set -euo pipefail

need=()
have() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'; }
for pkg in g++-mingw-w64-i686-posix cmake make wine wine32:i386 xvfb xauth ngspice python3 googletest \
    libeigen3-dev; do
    have "$pkg" || need+=("$pkg")
done
if [ "${#need[@]}" -gt 0 ]; then
    echo "Installing: ${need[*]}"
    sudo_cmd=()
    [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
    if ! dpkg --print-foreign-architectures | grep -qx i386; then
        "${sudo_cmd[@]}" dpkg --add-architecture i386
    fi
    "${sudo_cmd[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq \
        "${need[@]}" >/dev/null
fi
