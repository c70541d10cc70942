#!/usr/bin/env bash
# Static checks of a built VelmoraDLL_MT4.dll with the MinGW binutils:
#   - the file is a PE32 DLL for Intel 386, or PE32+ for x86-64;
#   - the export table holds exactly the six functions with ordinals 1 to 6
#     (decorated stdcall names on i686, plain names on x86-64), and with
#     --plain-names the i686 table also holds the six plain names at ordinals
#     7 to 12, each at the same address as its decorated twin;
#   - every imported DLL is a system DLL (no MinGW runtime DLLs);
#   - on i686, every return reachable in each export's code (its hot and cold
#     parts and any tail-called function) pops the argument bytes its
#     decorated name promises ("ret $0x24" for @36, a bare "ret" for @0).
#     This needs the DLL's COFF symbol table, which an unstripped build keeps.
#
# Usage: tools/check_dll.sh DLL [--plain-names]
# Prints one line per check and a closing "N passed, N failed"; exits
# non-zero if any check failed.
set -u

if [[ $# -lt 1 || $# -gt 2 || ( $# -eq 2 && $2 != --plain-names ) ]]; then
    echo "usage: $0 DLL [--plain-names]" >&2
    exit 2
fi
dll=$1
plainNames=0
[[ ${2:-} == --plain-names ]] && plainNames=1
if [[ ! -f $dll ]]; then
    echo "no such file: $dll" >&2
    exit 2
fi

source "$(dirname "$0")/check_report.sh"

functionNames=(add sendticks windowmakeclose windowmakeopen windowontimer windowparam)
argumentBytes=(8 16 0 8 0 36)

# objdump -f names the format; pick the matching toolchain's objdump.
format=$(x86_64-w64-mingw32-objdump -f "$dll" 2>/dev/null | sed -n 's/.*file format //p')
case $format in
    pei-i386) objdump=i686-w64-mingw32-objdump; bits=32 ;;
    pei-x86-64) objdump=x86_64-w64-mingw32-objdump; bits=64 ;;
    *)
        check 1 "file is a PE DLL for i386 or x86-64" "objdump reads format '${format:-none}'"
        finish
        ;;
esac
headers=$($objdump -p "$dll")
fileInfo=$($objdump -f "$dll")

# Format, machine and the DLL flag.
if [[ $bits -eq 32 ]]; then
    grep -qE '^Magic[[:space:]]+010b[[:space:]]+\(PE32\)' <<<"$headers" && grep -q 'architecture: i386,' <<<"$fileInfo"
    check $? "PE32 image for Intel 386"
else
    grep -qE '^Magic[[:space:]]+020b[[:space:]]+\(PE32\+\)' <<<"$headers" && grep -q 'architecture: i386:x86-64,' <<<"$fileInfo"
    check $? "PE32+ image for x86-64"
fi
grep -qE '^Characteristics .*' <<<"$headers" && grep -q 'DLL$' <<<"$(sed -n '/^Characteristics/,/^$/p' <<<"$headers")"
check $? "image is marked as a DLL"

# The expected table, one "ordinal name" per line.
expected=""
for i in "${!functionNames[@]}"; do
    if [[ $bits -eq 32 ]]; then
        expected+="$((i + 1)) _${functionNames[$i]}@${argumentBytes[$i]}"$'\n'
    else
        expected+="$((i + 1)) ${functionNames[$i]}"$'\n'
    fi
done
if [[ $bits -eq 32 && $plainNames -eq 1 ]]; then
    for i in "${!functionNames[@]}"; do
        expected+="$((i + 7)) ${functionNames[$i]}"$'\n'
    done
fi
if [[ $bits -eq 64 && $plainNames -eq 1 ]]; then
    echo "note: --plain-names only changes the i686 table; x86-64 names are plain anyway"
fi

# The table as built: "ordinal name rva" from the name pointer table (whose
# bracketed number is the ordinal less the base) joined with the address table.
exportRows=$(awk '
    /^Ordinal Base/ { base = $3 }
    /^Export Address Table -- Ordinal Base/ { inAddresses = 1; next }
    /^\[Ordinal\/Name Pointer\] Table/ { inNames = 1; next }
    inAddresses && /^$/ { inAddresses = 0 }
    inNames && /^$/ { inNames = 0 }
    inAddresses && /Export RVA/ {
        line = $0; sub(/.*\+base\[ */, "", line); split(line, parts, /[] ]+/)
        rva[parts[1]] = parts[2]; addressCount++
    }
    inAddresses && /Forwarder RVA/ { forwarders++ }
    inNames {
        line = $0; sub(/^[[:space:]]*\[ */, "", line)
        index_ = line; sub(/\].*/, "", index_)
        name = line; sub(/^[0-9]+\][[:space:]]+/, "", name)
        names[++nameCount] = (index_ + base) " " name
    }
    END {
        for (i = 1; i <= nameCount; i++) { split(names[i], parts, " "); print names[i], rva[parts[1]] }
        printf "#counts %d %d %d\n", addressCount, nameCount, forwarders
    }' <<<"$headers")
actual=$(grep -v '^#' <<<"$exportRows" | awk '{ print $1, $2 }' | sort -n)
if [[ $actual == "${expected%$'\n'}" ]]; then
    check 0 "export names and ordinals: $(tr '\n' ' ' <<<"$actual")"
else
    check 1 "export names and ordinals" "expected [$(tr '\n' ' ' <<<"$expected")] found [$(tr '\n' ' ' <<<"$actual")]"
fi
read -r _ addressCount nameCount forwarders <<<"$(grep '^#counts' <<<"$exportRows")"
expectedCount=$(grep -c . <<<"$expected")
[[ $addressCount -eq $expectedCount && $nameCount -eq $expectedCount && $forwarders -eq 0 ]]
check $? "no unnamed or forwarded exports" "address table $addressCount, names $nameCount, forwarders $forwarders"

rvaOf() { awk -v name="$1" '!/^#/ && $2 == name { print $3 }' <<<"$exportRows"; }
if [[ $bits -eq 32 && $plainNames -eq 1 ]]; then
    for i in "${!functionNames[@]}"; do
        plain=${functionNames[$i]}
        decorated=_${plain}@${argumentBytes[$i]}
        plainRva=$(rvaOf "$plain")
        decoratedRva=$(rvaOf "$decorated")
        [[ -n $plainRva && $plainRva == "$decoratedRva" ]]
        check $? "$plain is the same code as $decorated" "rva ${plainRva:-none} vs ${decoratedRva:-none}"
    done
fi

# Imports: system DLLs only.
imports=$(sed -n 's/^[[:space:]]*DLL Name: //p' <<<"$headers")
foreign=$(grep -viE '^(kernel32|user32|gdi32|msvcrt|advapi32|ntdll|ucrtbase|api-ms-win-[a-z0-9-]+)\.dll$' <<<"$imports")
[[ -n $imports && -z $foreign ]]
check $? "imports only system DLLs: $(tr '\n' ' ' <<<"$imports")" "not a system DLL: $(tr '\n' ' ' <<<"$foreign")"

# Stack clean-up of each i686 export.
if [[ $bits -eq 32 ]]; then
    if ! grep -q 'HAS_SYMS' <<<"$fileInfo"; then
        check 1 "stack clean-up of the exports" "the DLL has no symbol table (stripped?), so function ends are unknown"
        finish
    fi
    imageBase=$(awk '/^ImageBase/ { print $2 }' <<<"$headers")
    exportEntries=""
    for i in "${!functionNames[@]}"; do
        decorated=_${functionNames[$i]}@${argumentBytes[$i]}
        rva=$(rvaOf "$decorated")
        [[ -z $rva ]] && continue
        exportEntries+="$decorated $(printf '%x' $((0x$imageBase + 0x$rva))) ${argumentBytes[$i]}"$'\n'
    done
    # The disassembly is cut into blocks at symbol headers. An export's code is
    # the block at its address plus its ".cold" block; a jmp from there to a
    # block start outside it is a tail call, whose returns count as well.
    while read -r name verdict detail; do
        [[ -z $name ]] && continue
        [[ $verdict == ok ]]
        check $? "$name returns with the callee popping its arguments: $detail" "$detail"
    done < <($objdump -d --no-show-raw-insn "$dll" | awk -v entries="$exportEntries" '
        function hex(text,   value, i, digit) {
            value = 0; text = tolower(text)
            for (i = 1; i <= length(text); i++) value = value * 16 + index("0123456789abcdef", substr(text, i, 1)) - 1
            return value
        }
        /^[0-9a-f]+ <[^>]+>:$/ {
            block++; blockAddress[block] = $1; name = $2; gsub(/^<|>:$/, "", name)
            blockName[block] = name; blockAt[$1] = block; blockNamed[name] = block
            next
        }
        block && /^ *[0-9a-f]+:\t/ {
            instruction = $0; sub(/^ *[0-9a-f]+:\t/, "", instruction)
            if (instruction ~ /^(repz |rep )?ret/) {
                operand = instruction; sub(/^(repz |rep )?ret[lw]?[[:space:]]*/, "", operand)
                returns[block] = returns[block] " " (operand == "" ? "0" : hex(substr(operand, 4)))
            } else if (instruction ~ /^jmp[[:space:]]+[0-9a-f]+ </) {
                split(instruction, parts, /[[:space:]]+/)
                jumps[block] = jumps[block] " " parts[2]
            }
        }
        function collect(b, depth,   list, n, i, target) {
            if (b == "" || (b in visited) || depth > 4) return
            visited[b] = 1; reached = reached " " blockName[b]
            found = found returns[b]
            n = split(jumps[b], list, " ")
            for (i = 1; i <= n; i++) {
                target = list[i]
                if (target in blockAt) collect(blockAt[target], depth + 1)
            }
        }
        END {
            n = split(entries, lines, "\n")
            for (i = 1; i <= n; i++) {
                if (split(lines[i], entry, " ") != 3) continue
                delete visited; found = ""; reached = ""
                start = blockAt[entry[2]]
                if (start == "" || blockName[start] != entry[1]) { print entry[1], "bad", "no function starts at its export address"; continue }
                visited[start] = 1; reached = entry[1]; found = returns[start]
                coldName = entry[1] ".cold"
                if (coldName in blockNamed) collect(blockNamed[coldName], 1)
                m = split(jumps[start], list, " ")
                for (j = 1; j <= m; j++) if (list[j] in blockAt) collect(blockAt[list[j]], 1)
                count = split(found, pops, " "); wrong = ""
                for (k = 1; k <= count; k++) if (pops[k] != entry[3]) wrong = wrong " " pops[k]
                if (count == 0) print entry[1], "bad", "no return found in" reached
                else if (wrong != "") print entry[1], "bad", "returns popping" wrong " bytes instead of " entry[3] " in" reached
                else print entry[1], "ok", count " return(s), each popping " entry[3] " bytes, in " reached
            }
        }')
fi

finish
