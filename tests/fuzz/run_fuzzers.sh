#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, ASan, UBSan) and runs each for a while,
# starting from the seed corpus kept beside this script. New inputs go to a
# scratch copy under build/, never into the repository.
#   FUZZ_SECONDS=36000 tests/fuzz/run_fuzzers.sh    # ten hours each
set -euo pipefail
cd "$(dirname "$0")/../.."
seconds=${FUZZ_SECONDS:-60}
jobs=${JOBS:-$(nproc)}

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$jobs" >/dev/null

passed=0
failed=0
for seeds in tests/fuzz/corpus/*/; do
    target=$(basename "$seeds")
    binary=build/fuzz/tests/fuzz/$target
    scratch=build/fuzz/corpus/$target
    mkdir -p "$scratch" build/fuzz/crashes
    cp -n "$seeds"* "$scratch"/ 2>/dev/null || true
    log=build/fuzz/$target.log
    echo "--- $target for ${seconds} s"
    if "$binary" "$scratch" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 -max_len=4096 \
        -print_final_stats=1 -artifact_prefix=build/fuzz/crashes/ >"$log" 2>&1; then
        passed=$((passed + 1))
    else
        failed=$((failed + 1))
        tail -n 40 "$log"
    fi
    grep -E 'stat::number_of_executed_units|stat::peak_rss_mb' "$log" || true
    echo "corpus: $(ls "$scratch" | wc -l) inputs"
done
echo "fuzz targets: $passed passed, $failed failed"
((failed == 0))
