#!/usr/bin/env bash
# Paints a fixed fixture with the 64-bit DLL under Wine and writes the chart
# window's client area as a raw picture, for comparison with the native
# stand-in's rendering of the same fixture.
#
# Usage: tests/wine/capture_chart.sh [TICKS.csv [OUT.raw [SETTINGS]]]
#   TICKS.csv  one "bid,ask" a line, '#' lines skipped
#              (default tests/wine/fixtures/capture_ticks.csv)
#   OUT.raw    default build/wine_capture.raw: width and height as
#              little-endian int32, then width*height little-endian uint32
#              pixels 0x00RRGGBB, rows top down
#   SETTINGS   the eight windowparam values, comma-separated, in its order
#              (maxVisibleCandles,priceStep,gridLabelEvery,priceDigits,
#              emaPeriod,emaPenWidth,emaBehindCandles,emaShift);
#              default 120,0.00005,5,5,20,2,0,1; "none" keeps the load values
set -u
root=$(cd "$(dirname "$0")/../.." && pwd)
ticks=$(realpath "${1:-$root/tests/wine/fixtures/capture_ticks.csv}")
out=$(realpath -m "${2:-$root/build/wine_capture.raw}")
settings=${3:-120,0.00005,5,5,20,2,0,1}
cd "$root" || exit 2

if [[ ! -f build/win64/CMakeCache.txt ]]; then
    cmake --preset win64 >/dev/null || exit 2
fi
cmake --build build/win64 -j8 >/dev/null || exit 2

windowsPath() { echo "Z:${1//\//\\}"; }
arguments=(--capture "$(windowsPath "$root/build/win64/VelmoraDLL_MT4.dll")" "$(windowsPath "$ticks")"
    "$(windowsPath "$out")")
[[ $settings != none ]] && arguments+=(--settings "$settings")

export WINEPREFIX=$root/build/wineprefix WINEDEBUG=-all
rm -f "$out"
timeout --kill-after=10 120 xvfb-run -a -s "-screen 0 1280x1024x24" /usr/lib/wine/wine64 "$root/build/win64/chart_host.exe" "${arguments[@]}" |
    tr -d '\r'
status=${PIPESTATUS[0]}
[[ $status -eq 0 && -s $out ]] || { echo "capture failed (status $status)"; exit 1; }
