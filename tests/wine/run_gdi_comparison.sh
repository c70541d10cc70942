#!/bin/sh
# Compares the stand-in's rasteriser with GDI as Wine draws it: builds
# gdi_primitives_probe.exe with MinGW-w64 (x86_64, static), runs it under Wine
# in a private prefix to get GDI's pixels for every case of primitive_cases.h,
# then runs the native comparer on them. Exits 77 (CTest: skipped) when the
# cross compiler or Wine is missing, otherwise with the comparer's status.
#
# Usage: run_gdi_comparison.sh SOURCE_DIR WORK_DIR COMPARER [NAME-TO-SHOW]
set -eu

source_dir=$1
work_dir=$2
comparer=$3
show=${4:-}

compiler=x86_64-w64-mingw32-g++-posix
wine=/usr/lib/wine/wine64
if ! command -v "$compiler" >/dev/null 2>&1 || [ ! -x "$wine" ]; then
    echo "skipped: $compiler or $wine not installed"
    exit 77
fi

mkdir -p "$work_dir"
probe="$work_dir/gdi_primitives_probe.exe"
pixels="$work_dir/gdi_pixels.bin"
"$compiler" -std=c++17 -O1 -Wall -Wextra -Werror -Wshadow -static -o "$probe" \
    "$source_dir/tests/wine/gdi_primitives_probe.cpp" -lgdi32

rm -f "$pixels"
# The probe draws into memory DCs only, but Wine's GDI still wants a display.
runner=""
if command -v xvfb-run >/dev/null 2>&1; then
    runner="xvfb-run -a"
fi
WINEPREFIX="$work_dir/wineprefix" WINEDEBUG=-all $runner "$wine" "$probe" "$pixels"
if [ ! -s "$pixels" ]; then
    echo "the probe wrote no pixels"
    exit 1
fi
if [ -n "$show" ]; then
    exec "$comparer" "$pixels" "$show"
fi
exec "$comparer" "$pixels"
