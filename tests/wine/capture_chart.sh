#!/usr/bin/env bash
# Paints a fixed fixture with a DLL under Wine and writes the chart window's
# client area as a raw picture, for comparison with the native stand-in's
# rendering of the same fixture or with another DLL's.
#
# Usage: tests/wine/capture_chart.sh [--dll KIND] [TICKS.csv [OUT.raw [SETTINGS]]]
#   KIND       win64 (default): the 64-bit DLL, in a 64-bit process;
#              win32: the shipped 32-bit DLL, in a 32-bit process
#              (run_wine32.sh); win32-plain: the 32-bit DLL built with
#              VELMORA_PLAIN_EXPORTS in build/win32-plain, in the same
#              32-bit host looking its exports up by their plain names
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
kind=win64
if [[ ${1:-} == --dll ]]; then
    kind=${2:-}
    shift 2
fi
ticks=$(realpath "${1:-$root/tests/wine/fixtures/capture_ticks.csv}")
out=$(realpath -m "${2:-$root/build/wine_capture.raw}")
settings=${3:-120,0.00005,5,5,20,2,0,1}
cd "$root" || exit 2
source tests/wine/wine_env.sh

# Configures FOLDER with the given cmake options when it has no cache yet,
# then builds it.
build() {
    local folder=$1
    shift
    if [[ ! -f $folder/CMakeCache.txt ]]; then
        cmake -S . -B "$folder" "$@" >/dev/null || exit 2
    fi
    cmake --build "$folder" -j8 >/dev/null || exit 2
}

options=()
case $kind in
win64)
    build build/win64 --preset win64
    prepareWinePrefix || exit 2
    host=build/win64/chart_host.exe
    dll=build/win64/VelmoraDLL_MT4.dll
    run=(runOnDisplay 120)
    ;;
win32 | win32-plain)
    build build/win32 --preset win32
    host=build/win32/chart_host.exe
    dll=build/win32/VelmoraDLL_MT4.dll
    run=(tests/wine/run_wine32.sh 120)
    if [[ $kind == win32-plain ]]; then
        # As tools/check_dll_builds.sh builds it.
        build build/win32-plain --preset win32 -DVELMORA_PLAIN_EXPORTS=ON
        dll=build/win32-plain/VelmoraDLL_MT4.dll
        options=(--plain-names)
    fi
    ;;
*)
    echo "unknown DLL kind '$kind': win64, win32 or win32-plain" >&2
    exit 2
    ;;
esac

arguments=("${options[@]}" --capture "$(windowsPath "$root/$dll")" "$(windowsPath "$ticks")" "$(windowsPath "$out")")
[[ $settings != none ]] && arguments+=(--settings "$settings")

rm -f "$out"
"${run[@]}" "$root/$host" "${arguments[@]}" | tr -d '\r'
status=${PIPESTATUS[0]}
[[ $status -eq 0 && -s $out ]] || { echo "capture failed (status $status)"; exit 1; }
