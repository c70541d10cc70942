#!/usr/bin/env bash
# Builds what the release needs and writes the archive a trader unpacks into
# a terminal's data folder: BUILD_ROOT/dist/VelmoraTickChart-VERSION.zip.
#
# The same commit always gives the same bytes: the DLLs carry no link time,
# every file is staged with the same mode and packed in a fixed order, and
# every time in the archive is the commit's (SOURCE_DATE_EPOCH, which also
# fixes the access and change times that --mtime would leave in the zip's
# extended time field), written as UTC. fakeroot makes every file's owner 0
# in the zip's Unix field whoever builds.
#
# Usage: tools/make_dist.sh [--build-root DIR]   (default: build)
# Prints the archive's path last.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
jobs=${JOBS:-$(nproc)}

buildRoot=build
if [[ $# -eq 2 && $1 == --build-root ]]; then
    buildRoot=$2
elif [[ $# -ne 0 ]]; then
    echo "usage: $0 [--build-root DIR]" >&2
    exit 2
fi
mkdir -p "$buildRoot"
buildRoot=$(cd "$buildRoot" && pwd)

for preset in win32 win32-plain win64; do
    cmake -S . -B "$buildRoot/$preset" --preset "$preset" >/dev/null
    cmake --build "$buildRoot/$preset" -j "$jobs" >/dev/null
done
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$buildRoot/win32-plain/CMakeCache.txt")
[[ -n $version ]] || { echo "make_dist: no project version in $buildRoot/win32-plain" >&2; exit 1; }

if [[ -z ${SOURCE_DATE_EPOCH:-} ]]; then
    SOURCE_DATE_EPOCH=$(git -C "$root" log -1 --format=%ct 2>/dev/null) || {
        echo "make_dist: not a git checkout; set SOURCE_DATE_EPOCH to the release time" >&2
        exit 1
    }
fi
export SOURCE_DATE_EPOCH

# Archive path, then where it comes from, in the order they are packed.
files=(
    "MQL4/Libraries/VelmoraDLL_MT4.dll" "$buildRoot/win32-plain/VelmoraDLL_MT4.dll"
    "MQL4/Include/VelmoraChart.mqh" "mql4/Include/VelmoraChart.mqh"
    "MQL4/Experts/VelmoraTickChart.mq4" "mql4/Experts/VelmoraTickChart.mq4"
    "MQL5/Libraries/VelmoraDLL_MT4.dll" "$buildRoot/win64/VelmoraDLL_MT4.dll"
    "MQL5/Include/VelmoraChart.mqh" "mql5/Include/VelmoraChart.mqh"
    "MQL5/Experts/VelmoraTickChart.mq5" "mql5/Experts/VelmoraTickChart.mq5"
    "exact-exports/VelmoraDLL_MT4.dll" "$buildRoot/win32/VelmoraDLL_MT4.dll"
)

dist=$buildRoot/dist
stage=$dist/stage
rm -rf "$stage"
mkdir -p "$stage"
packed=()
for ((i = 0; i < ${#files[@]}; i += 2)); do
    install -D -m 644 "${files[i + 1]}" "$stage/${files[i]}"
    packed+=("${files[i]}")
done
# The traders' README opens in Notepad, so it gets Windows line ends.
sed 's/$/\r/' packaging/README.txt >"$stage/README.txt"
chmod 644 "$stage/README.txt"
packed+=(README.txt)
(cd "$stage" && sha256sum -- "${packed[@]}") >"$stage/SHA256SUMS"
chmod 644 "$stage/SHA256SUMS"
packed+=(SHA256SUMS)

archive=$dist/VelmoraTickChart-$version.zip
rm -f "$archive"
(cd "$stage" && TZ=UTC fakeroot -- cmake -E tar cf "$archive" --format=zip -- "${packed[@]}")
echo "$archive"
