# Sourced by the Wine test scripts: the private Wine prefix under build/ and
# the settings every run there shares. Expects $root, the project folder.
#
# The X display of these runs has no window manager. Wine waits up to two
# seconds for a window manager to confirm that a managed top-level window was
# hidden or destroyed, so every DestroyWindow of a chart window cost two
# seconds; with Managed=N the X11 driver does not hand windows to a window
# manager and nothing waits. What Win32 reports (window and client
# rectangles, styles, the pixels painted) is the same either way.
export WINEPREFIX=$root/build/wineprefix WINEDEBUG=-all
wine=/usr/lib/wine/wine64

# Wine sees the Unix root as drive Z:.
windowsPath() { echo "Z:${1//\//\\}"; }

# Creates the prefix on first use (about ten seconds) and sets it up once.
prepareWinePrefix() {
    local marker=$WINEPREFIX/.velmora_unmanaged_windows
    [[ -f $marker ]] && return 0
    "$wine" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1 || return 1
    # reg returns before the registry is saved; the prefix's server must end first.
    /usr/lib/wine/wineserver -w
    touch "$marker"
}

# Runs a Windows program on a virtual display of its own. xvfb-run -a takes
# the first free display from its start number, and two runs starting at
# once can both take it; a random start keeps runs from other worktrees
# from sharing (and ending) one display.
runOnDisplay() {
    local seconds=$1
    shift
    timeout --kill-after=10 "$seconds" xvfb-run -a -n $((200 + RANDOM % 700)) -s "-screen 0 1280x1024x24" \
        "$wine" "$@"
}
