#!/usr/bin/env bash
# Builds the 64-bit DLL and the test host (preset win64) and runs the host
# under Wine on a virtual X display, in a private Wine prefix under build/:
# first its checks of the exports, window and pumping, then 100 cycles of
# load, open, pump and unload in one process. Each run prints one line per
# check and a closing "N passed, N failed"; this script prints the sum last
# and exits non-zero when a run fails, crashes or outlives its timeout.
set -u
root=$(cd "$(dirname "$0")/../.." && pwd)
cd "$root" || exit 2
source tests/wine/wine_env.sh

if [[ ! -f build/win64/CMakeCache.txt ]]; then
    cmake --preset win64 >/dev/null || exit 2
fi
cmake --build build/win64 -j8 >/dev/null || { echo "0 passed, 1 failed (win64 build)"; exit 1; }
prepareWinePrefix || { echo "0 passed, 1 failed (Wine prefix)"; exit 1; }

dll=$(windowsPath "$root/build/win64/VelmoraDLL_MT4.dll")
passed=0
failed=0
# Runs chart_host with the given arguments, logs its output to build/LOG and
# adds its closing counts to the sums; a run without them counts as a failure.
runHost() {
    local log=build/$1
    shift
    local start=$SECONDS
    # Wine's helper processes complain on stderr when the display goes away
    # at the end; that line would otherwise follow the counts.
    runOnDisplay 120 "$root/build/win64/chart_host.exe" "$@" 2>&1 | tr -d '\r' |
        grep --line-buffered -v '^X connection to .* broken' | tee "$log"
    local status=${PIPESTATUS[0]}
    echo "wine run took $((SECONDS - start)) s"
    local counts
    counts=$(tail -n 1 "$log" | grep -E '^[0-9]+ passed, [0-9]+ failed$')
    if [[ -z $counts ]]; then
        [[ $status -eq 124 || $status -eq 137 ]] && echo "FAIL: timed out"
        failed=$((failed + 1))
        return
    fi
    read -r runPassed _ runFailed _ <<<"$counts"
    passed=$((passed + runPassed))
    failed=$((failed + runFailed))
    [[ $status -eq 0 || $runFailed -gt 0 ]] || failed=$((failed + 1))
}

runHost wine_tests.log "$dll"
runHost wine_cycles.log --cycles "$dll" 100
echo "$passed passed, $failed failed"
((failed == 0))
