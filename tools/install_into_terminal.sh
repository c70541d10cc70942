#!/usr/bin/env bash
# Puts the tick chart kit into a MetaTrader data folder, for a terminal that
# runs under Wine or whose data folder is mounted here: the MQL4 files into
# DATA_FOLDER/MQL4, the MQL5 files into DATA_FOLDER/MQL5, for whichever of
# the two the folder has.
#
# Usage: tools/install_into_terminal.sh DATA_FOLDER [--dry-run] [--force] [--archive ZIP]
#   --archive ZIP  take the files from a release archive (its sums are checked
#                  first); without it they come from the build (build/win32-plain,
#                  build/win64, made by `make run` or `make dist`) and mql4/, mql5/
#   --dry-run      say what would be done, change nothing
#   --force        replace files that differ from the kit's; without it, any such
#                  file is named and nothing is installed
# Exit status: 0 done (or nothing to do), 1 bad input (not a data folder, a
# missing build or archive, a differing file without --force), 2 usage.
set -u
root=$(cd "$(dirname "$0")/.." && pwd)

usage() {
    echo "usage: $0 DATA_FOLDER [--dry-run] [--force] [--archive ZIP]" >&2
    exit 2
}
fail() {
    echo "install_into_terminal: $*" >&2
    exit 1
}

dataFolder=""
archive=""
dryRun=0
force=0
while [[ $# -gt 0 ]]; do
    case $1 in
        --dry-run) dryRun=1 ;;
        --force) force=1 ;;
        --archive)
            [[ $# -ge 2 ]] || usage
            archive=$2
            shift
            ;;
        -*) usage ;;
        *)
            [[ -z $dataFolder ]] || usage
            dataFolder=$1
            ;;
    esac
    shift
done
[[ -n $dataFolder ]] || usage

[[ -d $dataFolder ]] || fail "no such folder: $dataFolder"
kits=()
for kit in MQL4 MQL5; do
    [[ -d $dataFolder/$kit ]] && kits+=("$kit")
done
if [[ ${#kits[@]} -eq 0 ]]; then
    case $(basename "$dataFolder") in
        MQL4 | MQL5) fail "$dataFolder is the $(basename "$dataFolder") folder itself; give the data folder that holds it: $(dirname "$dataFolder")" ;;
        *) fail "$dataFolder is not a terminal's data folder: it has no MQL4 or MQL5 folder (in the terminal, File > Open Data Folder shows the right one)" ;;
    esac
fi

# Where each kit's files come from: a folder laid out as the archive is.
source=""
if [[ -n $archive ]]; then
    [[ -f $archive ]] || fail "no such archive: $archive"
    source=$(mktemp -d)
    trap 'rm -rf "$source"' EXIT
    unzip -q "$archive" -d "$source" 2>/dev/null || fail "$archive is not a readable zip archive"
    [[ -f $source/SHA256SUMS ]] || fail "$archive has no SHA256SUMS: not a release archive"
    (cd "$source" && sha256sum --check --strict --quiet SHA256SUMS >/dev/null 2>&1) ||
        fail "$archive is damaged: its files do not match its SHA256SUMS"
fi
# sourceOf KIT FILE: the file of the kit to install, from the archive or the build.
sourceOf() {
    if [[ -n $source ]]; then
        echo "$source/$1/$2"
        return
    fi
    case $1/$2 in
        MQL4/Libraries/*) echo "$root/build/win32-plain/VelmoraDLL_MT4.dll" ;;
        MQL5/Libraries/*) echo "$root/build/win64/VelmoraDLL_MT4.dll" ;;
        MQL4/*) echo "$root/mql4/$2" ;;
        MQL5/*) echo "$root/mql5/$2" ;;
    esac
}

# The plan: one "action source target" line per file.
plan=()
conflicts=()
for kit in "${kits[@]}"; do
    extension=mq${kit#MQL}
    for file in Libraries/VelmoraDLL_MT4.dll Include/VelmoraChart.mqh Experts/VelmoraTickChart.$extension; do
        from=$(sourceOf "$kit" "$file")
        to=$dataFolder/$kit/$file
        if [[ ! -f $from ]]; then
            if [[ -n $source ]]; then fail "$archive has no $kit/$file"; fi
            fail "$from is missing: build it first with make dist (or make run)"
        fi
        if [[ ! -e $to ]]; then
            plan+=("add" "$from" "$to")
        elif cmp -s "$from" "$to"; then
            plan+=("same" "$from" "$to")
        else
            plan+=("replace" "$from" "$to")
            conflicts+=("$to")
        fi
    done
done

if [[ ${#conflicts[@]} -gt 0 && $force -eq 0 ]]; then
    for file in "${conflicts[@]}"; do
        echo "install_into_terminal: a different file is in the way: $file" >&2
    done
    fail "nothing installed; --force replaces the ${#conflicts[@]} file(s) above"
fi

declare -A pastTense=([add]=added [replace]=replaced)
changed=0
for ((i = 0; i < ${#plan[@]}; i += 3)); do
    action=${plan[i]} from=${plan[i + 1]} to=${plan[i + 2]}
    if [[ $action == same ]]; then
        echo "already there: $to"
    elif [[ $dryRun -eq 1 ]]; then
        echo "would $action: $to"
    else
        # A copy beside the target, then a rename: a terminal that has the old
        # DLL loaded keeps reading the old file.
        if ! { mkdir -p "$(dirname "$to")" && cp "$from" "$to.installing" && mv -f "$to.installing" "$to"; }; then
            rm -f "$to.installing"
            fail "could not write $to"
        fi
        echo "${pastTense[$action]}: $to"
        changed=1
    fi
done
if [[ $changed -eq 1 ]]; then
    echo "Next, in the terminal: compile the expert (MetaEditor, Compile) and allow DLL imports (Tools > Options > Expert Advisors)."
fi
