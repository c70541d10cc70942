#!/usr/bin/env bash
# The release archive as a trader gets it: makes it with tools/make_dist.sh
# (reusing the builds under build/), unpacks it and checks its tree, every
# DLL in it with tools/check_dll.sh, its sums and its README's line ends;
# then makes it again from clean build folders elsewhere, under another time
# zone and umask, and expects the same bytes.
# Closes with "N passed, N failed"; exits non-zero if any check failed.
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root" || exit 2

source tools/check_report.sh

archive=$(tools/make_dist.sh | tail -n 1)
[[ -f $archive ]]
check $? "make_dist.sh wrote ${archive#"$root"/}"
[[ -f $archive ]] || finish

expectedTree="MQL4/Libraries/VelmoraDLL_MT4.dll
MQL4/Include/VelmoraChart.mqh
MQL4/Experts/VelmoraTickChart.mq4
MQL5/Libraries/VelmoraDLL_MT4.dll
MQL5/Include/VelmoraChart.mqh
MQL5/Experts/VelmoraTickChart.mq5
exact-exports/VelmoraDLL_MT4.dll
README.txt
SHA256SUMS"
tree=$(unzip -Z1 "$archive")
[[ $tree == "$expectedTree" ]]
check $? "the archive holds the data folder's files in their order" "found: $(tr '\n' ' ' <<<"$tree")"

unpacked=$root/build/dist-check
rm -rf "$unpacked"
mkdir -p "$unpacked"
unzip -q "$archive" -d "$unpacked"
check $? "unzip unpacks the archive"

# Each DLL: its checks, and the PE format its folder needs (a 32-bit DLL in
# MQL5/Libraries would pass the checks of its own table).
while read -r dll format option; do
    output=$(tools/check_dll.sh "$unpacked/$dll" $option)
    status=$?
    sed 's/^/    /' <<<"$output"
    check $status "tools/check_dll.sh $dll${option:+ $option}"
    grep -qF "PASS: $format image" <<<"$output"
    check $? "$dll is $format"
done <<'TABLE'
MQL4/Libraries/VelmoraDLL_MT4.dll PE32 --plain-names
MQL5/Libraries/VelmoraDLL_MT4.dll PE32+
exact-exports/VelmoraDLL_MT4.dll PE32
TABLE

listed=$(awk '{ print $2 }' "$unpacked/SHA256SUMS")
[[ $listed == "$(grep -vx SHA256SUMS <<<"$expectedTree")" ]]
check $? "SHA256SUMS lists every other file" "it lists: $(tr '\n' ' ' <<<"$listed")"
sumsOutput=$(cd "$unpacked" && sha256sum --check --strict SHA256SUMS 2>&1)
check $? "every file matches its sum" "$sumsOutput"

readmeLines=$(wc -l <"$unpacked/README.txt")
crlfLines=$(grep -c $'\r$' "$unpacked/README.txt")
[[ $readmeLines -gt 0 && $crlfLines -eq $readmeLines ]]
check $? "README.txt ends each of its $readmeLines lines with CR LF" "$crlfLines do"

# The same commit again, from clean build folders at another path, with
# another time zone and umask: the same bytes.
rebuildRoot=$root/build/dist-rebuild
rm -rf "$rebuildRoot"
rebuilt=$( (umask 077 && TZ=Pacific/Chatham tools/make_dist.sh --build-root "$rebuildRoot") | tail -n 1)
cmp "$archive" "$rebuilt"
check $? "a second build from clean folders gives the same bytes ($(stat -c %s "$archive") bytes)"
rm -rf "$rebuildRoot"

finish
