#!/usr/bin/env bash
# Builds the product DLLs (i686 with exactly the six decorated exports in
# build/win32, i686 that also exports the plain names in build/win32-plain,
# x86-64) and runs tools/check_dll.sh on each, then the checker's own fault
# cases. Closes with the summed "N passed, N failed".
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root" || exit 2

passed=0
failed=0
tally() {  # tally OUTPUT: adds its closing "N passed, N failed" line
    local counts
    counts=$(tail -n 1 <<<"$1" | sed -n 's/^\([0-9]*\) passed, \([0-9]*\) failed$/\1 \2/p')
    if [[ -z $counts ]]; then
        failed=$((failed + 1))
        return
    fi
    passed=$((passed + ${counts% *}))
    failed=$((failed + ${counts#* }))
}
buildAndCheck() {  # buildAndCheck BUILD-DIR PRESET CHECK-OPTION [cmake options...]
    local dir=$1 preset=$2 option=$3
    shift 3
    echo "== $dir"
    if ! { cmake -S . -B "$dir" --preset "$preset" "$@" >/dev/null && cmake --build "$dir" -j8 >/dev/null; }; then
        echo "FAIL: build of $dir"
        failed=$((failed + 1))
        return
    fi
    local output
    output=$(tools/check_dll.sh "$dir/VelmoraDLL_MT4.dll" $option)
    echo "$output"
    tally "$output"
}

buildAndCheck build/win32 win32 ""
buildAndCheck build/win32-plain win32-plain --plain-names
buildAndCheck build/win64 win64 ""
echo "== checker fault cases"
output=$(tools/check_dll_selftest.sh 2>&1)
echo "$output"
tally "$output"

echo "$passed passed, $failed failed"
[[ $failed -eq 0 ]]
