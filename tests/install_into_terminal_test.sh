#!/usr/bin/env bash
# tools/install_into_terminal.sh on made-up terminal data folders under
# "build/install test/", every path with blanks in it: fresh installs from
# the release archive and from the build, a second run, a file in the way
# with and without --force, --dry-run, and the refusals with their exit
# status (1 bad input, 2 usage). Uses the archive of tools/make_dist.sh.
# Closes with "N passed, N failed"; exits non-zero if any check failed.
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root" || exit 2
installer=$root/tools/install_into_terminal.sh

source tools/check_report.sh

archive=$(tools/make_dist.sh | tail -n 1)
work="$root/build/install test"
rm -rf "$work"
mkdir -p "$work"
kit="$work/release kit"
mkdir -p "$kit"
unzip -q "$archive" -d "$kit"
check $? "unzip unpacks ${archive#"$root"/}"
[[ -f $kit/SHA256SUMS ]] || finish

# expectRun STATUS TEXT MESSAGE -- ARGS...: runs the installer, expects its
# exit status and TEXT somewhere in what it printed.
output=""
expectRun() {
    local status=$1 text=$2 message=$3
    shift 4
    output=$("$installer" "$@" 2>&1)
    local actual=$?
    [[ $actual -eq $status && $output == *"$text"* ]]
    check $? "$message: exit $status, says '$text'" "exit $actual, said: $output"
}
# newDataFolder NAME KIT...: a data folder as a terminal lays it out.
newDataFolder() {
    local folder="$work/$1"
    shift
    for kitName in "$@"; do mkdir -p "$folder/$kitName/Experts" "$folder/$kitName/Include" "$folder/$kitName/Libraries"; done
    echo "$folder"
}
# sameFiles FOLDER KIT SOURCE-ROOT: the kit's three files in FOLDER equal
# those under SOURCE-ROOT (laid out as the archive is).
kitFiles() { echo "Libraries/VelmoraDLL_MT4.dll Include/VelmoraChart.mqh Experts/VelmoraTickChart.mq${1#MQL}"; }
sameFiles() {
    local file
    for file in $(kitFiles "$2"); do cmp -s "$1/$2/$file" "$3/$2/$file" || return 1; done
}

# Usage errors and bad input, each refused before anything is touched.
emptyFolder="$work/not a data folder"
mkdir -p "$emptyFolder"
mt4=$(newDataFolder "MT4 data folder" MQL4)
damaged="$work/damaged kit"
cp -r "$kit" "$damaged"
echo "// changed" >>"$damaged/MQL4/Include/VelmoraChart.mqh"
(cd "$damaged" && cmake -E tar cf "$work/damaged.zip" --format=zip -- $(awk '{ print $2 }' SHA256SUMS) SHA256SUMS)
echo "not a zip" >"$work/not a zip.zip"
while IFS='|' read -r status text message args; do
    eval "arguments=($args)"
    expectRun "$status" "$text" "$message" -- "${arguments[@]}"
done <<'TABLE'
2|usage:|no arguments|
2|usage:|an unknown option|"$mt4" --bogus
2|usage:|two data folders|"$mt4" "$emptyFolder"
2|usage:|--archive without its file|"$mt4" --archive
1|no such folder|a folder that does not exist|"$work/no such folder"
1|not a terminal's data folder|a folder without MQL4 or MQL5|"$emptyFolder"
1|the MQL4 folder itself|the MQL4 folder instead of the data folder|"$mt4/MQL4"
1|no such archive|an archive that does not exist|"$mt4" --archive "$work/no such.zip"
1|not a readable zip archive|an archive that is not a zip|"$mt4" --archive "$work/not a zip.zip"
1|damaged|an archive whose file does not match its sum|"$mt4" --archive "$work/damaged.zip"
TABLE
[[ -z $(find "$mt4" -type f) ]]
check $? "the refusals left the data folder as it was"

# --dry-run on a fresh folder says what it would add and adds nothing.
expectRun 0 "would add: $mt4/MQL4/Experts/VelmoraTickChart.mq4" "--dry-run on a fresh MQL4 data folder" -- "$mt4" --dry-run --archive "$archive"
[[ -z $(find "$mt4" -type f) ]]
check $? "--dry-run wrote nothing"

expectRun 0 "added: $mt4/MQL4/Libraries/VelmoraDLL_MT4.dll" "install from the archive into an MQL4 data folder" -- "$mt4" --archive "$archive"
sameFiles "$mt4" MQL4 "$kit"
check $? "the MQL4 folder holds the archive's three MQL4 files"
[[ ! -e $mt4/MQL5 && ! -e $mt4/exact-exports ]]
check $? "nothing of MetaTrader 5 or exact-exports was put into an MQL4 data folder"

expectRun 0 "already there: $mt4/MQL4/Include/VelmoraChart.mqh" "a second run" -- "$mt4" --archive "$archive"
[[ $output != *added* && $output != *replaced* ]]
check $? "a second run changes nothing" "it said: $output"

# A file of the trader's own in the way: named, nothing installed.
echo "// my change" >>"$mt4/MQL4/Include/VelmoraChart.mqh"
cp "$mt4/MQL4/Include/VelmoraChart.mqh" "$work/edited.mqh"
rm "$mt4/MQL4/Experts/VelmoraTickChart.mq4"
expectRun 1 "different file is in the way: $mt4/MQL4/Include/VelmoraChart.mqh" "a different file without --force" -- "$mt4" --archive "$archive"
cmp -s "$mt4/MQL4/Include/VelmoraChart.mqh" "$work/edited.mqh" && [[ ! -e $mt4/MQL4/Experts/VelmoraTickChart.mq4 ]]
check $? "without --force neither the different file was replaced nor the missing one added"
expectRun 1 "different file is in the way" "--dry-run with a different file and no --force" -- "$mt4" --dry-run --archive "$archive"
expectRun 0 "would replace: $mt4/MQL4/Include/VelmoraChart.mqh" "--dry-run --force" -- "$mt4" --dry-run --force --archive "$archive"
cmp -s "$mt4/MQL4/Include/VelmoraChart.mqh" "$work/edited.mqh"
check $? "--dry-run --force replaced nothing"
expectRun 0 "replaced: $mt4/MQL4/Include/VelmoraChart.mqh" "--force" -- "$mt4" --force --archive "$archive"
sameFiles "$mt4" MQL4 "$kit"
check $? "after --force the MQL4 folder holds the archive's files again"

# From the build: the 64-bit DLL and the MQL5 kit into an MQL5 data folder,
# both kits into a folder that has both.
mt5=$(newDataFolder "MT5 data folder" MQL5)
expectRun 0 "added: $mt5/MQL5/Libraries/VelmoraDLL_MT4.dll" "install from the build into an MQL5 data folder" -- "$mt5"
sameFiles "$mt5" MQL5 "$kit" && cmp -s "$mt5/MQL5/Libraries/VelmoraDLL_MT4.dll" build/win64/VelmoraDLL_MT4.dll
check $? "the MQL5 folder holds the 64-bit DLL of build/win64 and the MQL5 kit"
[[ ! -e $mt5/MQL4 ]]
check $? "nothing of MetaTrader 4 was put into an MQL5 data folder"
both=$(newDataFolder "both kits" MQL4 MQL5)
expectRun 0 "added: $both/MQL4/Libraries/VelmoraDLL_MT4.dll" "install into a folder with MQL4 and MQL5" -- --force "$both"
sameFiles "$both" MQL4 "$kit" && sameFiles "$both" MQL5 "$kit"
check $? "both kits installed side by side"

# A checkout that has not been built: the installer says what to run.
unbuilt="$work/unbuilt checkout"
mkdir -p "$unbuilt/tools"
cp "$installer" "$unbuilt/tools/"
cp -r mql4 mql5 "$unbuilt/"
output=$("$unbuilt/tools/install_into_terminal.sh" "$(newDataFolder "fresh MT4" MQL4)" 2>&1)
status=$?
[[ $status -eq 1 && $output == *"build it first with make dist"* ]]
check $? "from a checkout with no build: exit 1, says to build first" "exit $status, said: $output"

rm -rf "$work"
finish
