#!/usr/bin/env bash
# The main job: builds the 32-bit DLLs (for MetaTrader 4, and with exactly
# the six decorated exports) and the 64-bit DLL, then replays the sample
# tick session through the library on the native build and paints the chart
# window into a PNG file, and the replay into an animated GIF.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${JOBS:-$(nproc)}
for preset in win32 win32-plain win64 native; do
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset" -j "$jobs" >/dev/null
done
echo "32-bit DLL for MetaTrader 4: $PWD/build/win32-plain/VelmoraDLL_MT4.dll"
echo "32-bit DLL, decorated exports only: $PWD/build/win32/VelmoraDLL_MT4.dll"
echo "64-bit DLL: $PWD/build/win64/VelmoraDLL_MT4.dll"
if [[ -x build/native/tools/tickreplay ]]; then
    build/native/tools/tickreplay -o build/chart.png "$@"
    echo "chart picture: $PWD/build/chart.png"
    build/native/tools/tickreplay -o build/chart.gif "$@"
    echo "chart animation: $PWD/build/chart.gif"
fi
