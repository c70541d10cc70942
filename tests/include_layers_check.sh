#!/usr/bin/env bash
# The product's folders depend one way: platform <- chart <- ticks, render <- host.
# Fails when a file includes a header from a folder its own may not use.
set -u
root=${1:?usage: include_layers_check.sh SOURCE_DIR}
cd "$root" || exit 2

declare -A allowed=(
    [platform]="platform"
    [chart]="platform chart"
    [ticks]="platform chart ticks"
    [render]="platform chart render"
    [host]="platform chart ticks render host"
)
failures=0
for folder in "${!allowed[@]}"; do
    while IFS= read -r file; do
        while IFS= read -r included; do
            # Resolve the quoted path against the including file's folder.
            target=$(realpath -m --relative-to=. "$(dirname "$file")/$included")
            top=${target%%/*}
            [[ -d $top && -n ${allowed[$top]+set} ]] || continue
            if [[ " ${allowed[$folder]} " != *" $top "* ]]; then
                echo "FAIL: $file includes $included ($folder may not use $top)"
                failures=$((failures + 1))
            fi
        done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file")
    done < <(find "$folder" -name '*.h' -o -name '*.cpp')
done
((failures == 0)) && echo "every include goes down"
exit $((failures > 0))
