# Sourced by the scripts: the Wine settings every command shares, and
# tarvex_wine_up, which brings the prefix up before anything waits on a Wine
# process's output.
#
# Wine's own processes (services, the desktop) are started by the first Wine
# process of a prefix, or by the first one that needs the desktop, and they
# inherit that process's standard handles and outlive it. Whoever reads those
# pipes (ctest, a caller of the host) would then wait for them to close. So
# each command starts them itself first, on its own display, with their
# output sent nowhere; and no command ever stops the server: other commands
# may be using the same prefix, and it ends by itself once idle.
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
export WINEPREFIX="$root/build/wineprefix"
export WINEDEBUG=-all
# No Mono or Gecko installer on first start, and no crash debugger: a crash
# ends the process at once with a non-zero status instead of waiting forever.
export WINEDLLOVERRIDES="mscoree,mshtml=;winedbg.exe=d"
export WINEARCH=win32
# One locale for every Wine process of the run: Wine rewrites the prefix's
# regional settings whenever a process brings another one.
export LC_ALL=C.UTF-8

# Seconds the server (and with it Wine's services) stays up once the last
# program of the prefix has ended.
tarvex_wine_linger=30

tarvex_wine_up() {
    mkdir -p "$root/build"
    # The lock's descriptor is closed for the Wine processes: Wine's services
    # would inherit it and hold the lock for as long as they live.
    (
        flock 9
        if [ ! -f "$WINEPREFIX/system.reg" ]; then
            wineboot -i </dev/null >"$root/build/wineboot.log" 2>&1 9>&- || {
                echo "Wine could not create its prefix $WINEPREFIX; see $root/build/wineboot.log" >&2
                exit 1
            }
        fi
        # Fails harmlessly when a server of this prefix already runs.
        wineserver -p"$tarvex_wine_linger" </dev/null >/dev/null 2>&1 9>&- || true
        # Starts the services, then the desktop on this command's display
        # (the first program that asks for the desktop window starts it).
        wineboot </dev/null >/dev/null 2>&1 9>&- || true
        if [ -n "${DISPLAY:-}" ]; then
            wine rundll32.exe user32.dll,GetDesktopWindow </dev/null >/dev/null 2>&1 9>&- || true
        fi
    ) 9>"$root/build/wineprefix.lock"
}
