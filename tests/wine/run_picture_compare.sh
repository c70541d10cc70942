#!/usr/bin/env bash
# Paints the same charts with the 64-bit DLL under Wine (real GDI) and with
# the native build in the stand-in, and compares the two pictures pixel by
# pixel outside the text cells (tests/wine/compare_chart_pictures.cpp). Each
# case leaves build/picture_compare/CASE_{wine,standin,diff}.png for
# inspection. Prints one line per case and "N passed, N failed" last; exits
# non-zero when a case differs or cannot run.
#
#   tests/wine/run_picture_compare.sh [--dll win32|win32-plain]
#
# With --dll the charts are painted by that 32-bit DLL in a 32-bit process
# (capture_chart.sh names the kinds), and each is also compared with the
# 64-bit DLL's picture of the same chart: equal in every pixel but the
# header's two time stamps. The files go to build/picture_compare/KIND/.
set -u
root=$(cd "$(dirname "$0")/../.." && pwd)
cd "$root" || exit 2
kind=win64
if [[ ${1:-} == --dll ]]; then
    kind=${2:-}
    [[ $kind == win32 || $kind == win32-plain ]] || { echo "usage: $0 [--dll win32|win32-plain]" >&2; exit 2; }
fi

if [[ ! -f build/native/CMakeCache.txt ]]; then
    cmake --preset native >/dev/null || exit 2
fi
cmake --build build/native --target compare_chart_pictures -j8 >/dev/null ||
    { echo "0 passed, 1 failed (native build)"; exit 1; }

out=build/picture_compare
[[ $kind != win64 ]] && out+=/$kind
mkdir -p "$out"
fixtures=tests/wine/fixtures
# name, ticks, windowparam values (maxVisibleCandles, priceStep,
# gridLabelEvery, priceDigits, emaPeriod, emaPenWidth, emaBehindCandles,
# emaShift) and what the paint must draw for the case to count (see
# compare_chart_pictures.cpp). picture_ticks.csv has white, black and flat
# bodies and wicks on both sides; the first two cases draw its EMA after each
# candle with pen width 2, and before each candle (width 3, whatever
# emaPenWidth says) on the candle centres; the third a longer, quieter
# series with labels every 5 rows and a 5-pixel EMA after the candles.
cases=(
    "ema_after $fixtures/picture_ticks.csv 40,0.00002,10,5,5,2,0,1 grid,wick,white,black,flat,ema2"
    "ema_behind $fixtures/picture_ticks.csv 40,0.00002,10,5,5,4,1,0 grid,wick,white,black,flat,ema3"
    "wide_ema $fixtures/capture_ticks.csv 120,0.00005,5,5,5,5,0,1 grid,wick,white,black,ema5"
)
passed=0
failed=0
for entry in "${cases[@]}"; do
    read -r name ticks settings required <<<"$entry"
    capture=$(tests/wine/capture_chart.sh --dll "$kind" "$ticks" "$out/$name.raw" "$settings")
    cell=$(grep -oE '^text cell [0-9]+x[0-9]+' <<<"$capture" | awk '{print $3}')
    if [[ -z $cell || ! -s $out/$name.raw ]]; then
        echo "FAIL: $name: no capture under Wine"
        echo "$capture" | grep -v '^PASS'
        failed=$((failed + 1))
        continue
    fi
    if result=$(build/native/tests/compare_chart_pictures "$ticks" "$settings" "$out/$name.raw" "$out/$name" "$cell" \
        "$required"); then
        echo "PASS: $name: $(head -n 1 <<<"$result")"
        passed=$((passed + 1))
    else
        echo "FAIL: $name: $result"
        failed=$((failed + 1))
    fi
    [[ $kind == win64 ]] && continue
    advance=$(grep -oE '^text cell .*, advance [0-9]+' <<<"$capture" | awk '{print $NF}')
    capture64=$(tests/wine/capture_chart.sh "$ticks" "$out/${name}_win64.raw" "$settings")
    if [[ -z $advance ]]; then
        echo "FAIL: $name against the 64-bit DLL: the font Wine gave has no fixed pitch"
        failed=$((failed + 1))
    elif [[ ! -s $out/${name}_win64.raw ]]; then
        echo "FAIL: $name against the 64-bit DLL: no 64-bit capture"
        echo "$capture64" | grep -v '^PASS'
        failed=$((failed + 1))
    elif result=$(build/native/tests/compare_chart_pictures --same-chart "$ticks" "$settings" "$out/$name.raw" \
        "$out/${name}_win64.raw" "$out/${name}_against_win64" "$cell,$advance"); then
        echo "PASS: $name against the 64-bit DLL: $(head -n 1 <<<"$result")"
        passed=$((passed + 1))
    else
        echo "FAIL: $name against the 64-bit DLL: $result"
        failed=$((failed + 1))
    fi
done
echo "$passed passed, $failed failed"
((failed == 0))
