#!/usr/bin/env bash
# Builds the 64-bit DLL and the test host (preset win64) and runs the host
# under Wine on a virtual X display, in a private Wine prefix under build/.
# The host prints one line per check and a closing "N passed, N failed"; this
# script exits non-zero when the host fails, crashes or outlives its timeout.
set -u
root=$(cd "$(dirname "$0")/../.." && pwd)
cd "$root" || exit 2

if [[ ! -f build/win64/CMakeCache.txt ]]; then
    cmake --preset win64 >/dev/null || exit 2
fi
cmake --build build/win64 -j8 >/dev/null || { echo "0 passed, 1 failed (win64 build)"; exit 1; }

# Wine sees the Unix root as drive Z:.
windowsPath() { echo "Z:${1//\//\\}"; }

export WINEPREFIX=$root/build/wineprefix WINEDEBUG=-all
start=$(date +%s)
# The first run creates the prefix (about ten seconds).
timeout --kill-after=10 180 xvfb-run -a -s "-screen 0 1280x1024x24" /usr/lib/wine/wine64 "$root/build/win64/chart_host.exe" \
    "$(windowsPath "$root/build/win64/VelmoraDLL_MT4.dll")" | tr -d '\r' | tee build/wine_tests.log
status=${PIPESTATUS[0]}
echo "wine run took $(($(date +%s) - start)) s"
if ! tail -n 1 build/wine_tests.log | grep -qE '^[0-9]+ passed, 0 failed$'; then
    [[ $status -eq 124 || $status -eq 137 ]] && echo "0 passed, 1 failed (timed out)"
    exit 1
fi
exit "$status"
