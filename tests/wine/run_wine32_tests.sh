#!/usr/bin/env bash
# Builds the shipped 32-bit DLL and the test host for i686 (preset win32) and
# runs the host against the DLL in a real 32-bit Wine process
# (run_wine32.sh): the protocol checks, every export call checked for its
# stack and registers, then CYCLES (default 200) load, open, pump and unload
# cycles in one process. Where the kernel runs no i386 code the process is emulated by
# qemu-i386, which runs only single-threaded processes: the host then keeps
# to one thread and the checks that need threads of their own (the
# library's loop ended from another thread, a host thread pumping across the
# unload) are skipped here, with a line saying so; run_wine_tests.sh runs
# them on the 64-bit DLL. Prints the sum last and exits non-zero when a run
# fails, crashes or outlives its timeout; such a run's output ends with the
# last step the host reached.
set -u
root=$(cd "$(dirname "$0")/../.." && pwd)
cd "$root" || exit 2
source tests/wine/wine_env.sh
cycles=${CYCLES:-200}

if [[ ! -f build/win32/CMakeCache.txt ]]; then
    cmake --preset win32 >/dev/null || exit 2
fi
cmake --build build/win32 -j8 >/dev/null || { echo "0 passed, 1 failed (win32 build)"; exit 1; }
route=$(tests/wine/run_wine32.sh --route) || { echo "0 passed, 1 failed (no 32-bit route)"; exit 1; }
echo "32-bit code runs $route here"
options=()
if [[ $route == qemu ]]; then
    options=(--single-thread)
    echo "SKIP: the library's own loop fed from other threads, and a host thread pumping across the unload, on" \
        "the 32-bit DLL: qemu-i386 keeps no thread-local segments per thread, so a 32-bit process here must keep" \
        "to one thread; they run on the 64-bit DLL, and on the 32-bit one where the kernel runs i386 code"
fi

dll=$(windowsPath "$root/build/win32/VelmoraDLL_MT4.dll")
passed=0
failed=0
# Runs chart_host with a timeout and the given arguments, logs its output to
# build/LOG and adds its closing counts to the sums; a run without them counts
# as a failure and shows where it stopped.
runHost() {
    local log=build/$1 seconds=$2
    shift 2
    local start=$SECONDS
    tests/wine/run_wine32.sh "$seconds" "$root/build/win32/chart_host.exe" "${options[@]}" "$@" 2>&1 |
        tr -d '\r' | grep --line-buffered -v '^X connection to .* broken' | tee "$log" |
        grep --line-buffered -v '^at: '
    local status=${PIPESTATUS[0]}
    echo "32-bit run took $((SECONDS - start)) s"
    local counts runPassed=0 runFailed=1
    counts=$(tail -n 1 "$log" | grep -E '^[0-9]+ passed, [0-9]+ failed$')
    [[ -n $counts ]] && read -r runPassed _ runFailed _ <<<"$counts"
    passed=$((passed + runPassed))
    failed=$((failed + runFailed))
    # Status 1 is a run whose failed checks are listed; anything else ended it.
    if [[ -z $counts || ($status -ne 0 && $status -ne 1) ]]; then
        [[ $status -eq 124 || $status -eq 137 ]] && echo "FAIL: timed out after $seconds s"
        [[ -n $counts && $runFailed -eq 0 ]] && failed=$((failed + 1))
        local step
        step=$(grep '^at: ' "$log" | tail -n 1)
        [[ -n $step ]] || step=$(grep -E '^(PASS|FAIL): ' "$log" | grep -v 'unhandled exception' | tail -n 1)
        echo "last step reached: ${step:-none}"
    fi
}

runHost wine32_tests.log 120 "$dll"
runHost wine32_cycles.log 300 --cycles "$dll" "$cycles"
echo "$passed passed, $failed failed"
((failed == 0))
