#!/usr/bin/env bash
# Every test of the project, one step after another: the native unit tests,
# the same under AddressSanitizer and UndefinedBehaviorSanitizer, the threaded
# tests under ThreadSanitizer, static checks of the Windows DLLs, the tests on
# real Win32 under Wine (the 64-bit DLL, then the 32-bit ones in a 32-bit
# process), the fuzzers, the release archive and the installer. Exits non-zero
# if any step fails.
set -uo pipefail
cd "$(dirname "$0")/.."
jobs=${JOBS:-$(nproc)}
passed=0
failed=0
failedSteps=()

step() {
    local name=$1
    shift
    echo "=== $name"
    local started=$SECONDS
    if "$@"; then
        passed=$((passed + 1))
        echo "=== $name: ok ($((SECONDS - started)) s)"
    else
        failed=$((failed + 1))
        failedSteps+=("$name")
        echo "=== $name: FAILED ($((SECONDS - started)) s)"
    fi
}

buildPreset() {
    cmake --preset "$1" >/dev/null && cmake --build --preset "$1" -j "$jobs"
}

nativeTests() {
    buildPreset "$1" && ctest --test-dir "build/$1" -j "$jobs" --output-on-failure --timeout 300 ${2:+-R "$2"}
}

step "native tests" nativeTests native
step "ten million ticks, cost per tick first and last million" build/native/bench/long_run_bench
step "native tests under ASan and UBSan" nativeTests native-asan
step "threaded tests under TSan" nativeTests native-tsan 'concurrent|Concurrent|Thread|thread|OwnLoop|ownLoop|Race|race'
step "i686 DLL build" buildPreset win32
step "x86_64 DLL build" buildPreset win64
for script in tools/check_dll_builds.sh tests/wine/run_wine_tests.sh tests/wine/run_picture_compare.sh \
    tests/fuzz/run_fuzzers.sh; do
    if [[ -x $script ]]; then step "$script" "$script"; fi
done
step "release archive: tree, DLL checks, sums, same bytes from clean builds" tests/dist_check.sh
step "installing into made-up terminal data folders" tests/install_into_terminal_test.sh
step "32-bit DLL in a 32-bit Wine process" tests/wine/run_wine32_tests.sh
step "32-bit DLL's pictures" tests/wine/run_picture_compare.sh --dll win32
step "32-bit plain-names DLL's pictures" tests/wine/run_picture_compare.sh --dll win32-plain

echo
if ((failed > 0)); then echo "failed steps: ${failedSteps[*]}"; fi
echo "steps: $passed passed, $failed failed"
((failed == 0))
