#!/usr/bin/env bash
# Shows that tools/check_dll.sh catches the faults it is there for: it builds
# small i686 DLLs into build/check_dll_selftest/, one correct and one per
# fault (callee not popping, an extra export, ordinals out of order, a MinGW
# runtime DLL import, no symbol table), and expects the checker to pass the
# first and to fail each other one on the matching check.
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
work=$root/build/check_dll_selftest
mkdir -p "$work"
cd "$work" || exit 2

cat >exports.cpp <<'SOURCE'
#include <windows.h>
#include <string>
#ifdef CALLER_POPS
#define CONVENTION __cdecl
#else
#define CONVENTION WINAPI
#endif
extern "C" {
int CONVENTION add(int a, int b) { return a + b; }
void CONVENTION sendticks(double, double) {}
void CONVENTION windowmakeclose() {}
int CONVENTION windowmakeopen(const char* title, int) { return static_cast<int>(std::string(title).size()) * 0; }
void CONVENTION windowontimer() {}
void CONVENTION windowparam(int, double, int, int, int, int, int, int) {}
}
SOURCE
# cdecl symbols carry no @N, so the fault case maps the decorated export
# names onto them.
decoratedDef() {  # decoratedDef ORDINALS... (one per function, in table order)
    local functions=(add@8 sendticks@16 windowmakeclose@0 windowmakeopen@8 windowontimer@0 windowparam@36)
    echo "EXPORTS"
    for i in "${!functions[@]}"; do
        local internal=${functions[$i]}
        [[ ${CALLER_POPS:-0} -eq 1 ]] && internal=${internal%@*}
        echo "    _${functions[$i]} = $internal @$(($1))"
        shift
    done
}
build() {  # build NAME DEF-TEXT [compiler options...]
    local name=$1 def=$2
    shift 2
    echo "$def" >"$name.def"
    i686-w64-mingw32-g++-posix -O2 -shared -o "$name.dll" exports.cpp "$name.def" "$@"
}

build good "$(decoratedDef 1 2 3 4 5 6)" -static
CALLER_POPS=1 build caller_pops "$(CALLER_POPS=1 decoratedDef 1 2 3 4 5 6)" -static -DCALLER_POPS
build extra_export "$(decoratedDef 1 2 3 4 5 6)
    add @7" -static -Wl,--enable-stdcall-fixup
build ordinals_swapped "$(decoratedDef 2 1 3 4 5 6)" -static
build runtime_import "$(decoratedDef 1 2 3 4 5 6)" -shared-libgcc
build stripped "$(decoratedDef 1 2 3 4 5 6)" -static -s

passed=0
failed=0
expect() {  # expect DLL PASS|FAIL-PATTERN
    local output
    output=$("$root/tools/check_dll.sh" "$1.dll")
    local status=$?
    if [[ $2 == pass ]]; then
        [[ $status -eq 0 ]]
    else
        [[ $status -ne 0 ]] && grep -q "^FAIL: $2" <<<"$output"
    fi
    if [[ $? -eq 0 ]]; then
        echo "PASS: check_dll.sh on $1.dll: ${2/#pass/passes}"
        passed=$((passed + 1))
    else
        echo "FAIL: check_dll.sh on $1.dll should give ${2}; it said:"
        sed 's/^/    /' <<<"$output"
        failed=$((failed + 1))
    fi
}
expect good pass
expect caller_pops "_add@8 returns with the callee popping"
expect extra_export "export names and ordinals"
expect ordinals_swapped "export names and ordinals"
expect runtime_import "imports only system DLLs"
expect stripped "stack clean-up of the exports"
echo "$passed passed, $failed failed"
[[ $failed -eq 0 ]]
