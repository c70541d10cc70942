#!/usr/bin/env bash
# The 32-bit route: runs a 32-bit Windows program in a real 32-bit Wine
# process. Every 32-bit test step goes through here.
#
#   tests/wine/run_wine32.sh SECONDS PROGRAM.exe [ARGUMENTS...]
#       runs PROGRAM on a virtual X display of its own, prints what it
#       prints and exits with its status (124 when it outlived SECONDS; all
#       it started is ended then). The first run makes the prefix.
#   tests/wine/run_wine32.sh --route
#       prints how 32-bit code runs here: "native" or "qemu".
#
# WINE32_ROUTE=qemu takes the emulated route even where the kernel runs i386
# code, to try that route on such a machine.
#
# Why each piece is there:
# - Private user, mount and PID namespaces (unshare --user --map-root-user
#   --mount --pid --fork --kill-child --mount-proc) around every run: all it
#   starts (Xvfb, wineserver, Wine's services, the program) lives in the PID
#   namespace, so when the run ends, or `timeout` ends it, the kernel ends
#   every one of them and nothing is left to hold up a later run. The mount
#   namespace keeps the binfmt_misc mount below to the run.
# - Native or emulated: the namespace mounts a binfmt_misc of its own (Linux
#   6.7 and later give each user namespace one), so no entry of the machine's
#   can answer for the kernel, and starts an i386 program (Wine's 32-bit
#   loader). If it runs, the kernel runs i386 code and plain 32-bit Wine is
#   used. If it does not (with IA-32 emulation off, an i386 execve fails with
#   ENOEXEC), i386 executables are registered in that binfmt_misc to
#   qemu-i386-static, flag F (the interpreter is opened at registration, so
#   it serves wherever the namespace looks). binfmt_misc rather than a qemu
#   command line, because Wine starts further i386 processes itself by
#   execve. The entry lives in the namespace only: registered for the whole
#   machine it would make every other Wine run there emulated too, and this
#   script fails a run after which a machine-wide entry appeared.
# - Two mends for qemu 7.2, preloaded into the i386 processes when emulated
#   (qemu_i386_mends.c, built here freestanding with gcc -m32 and ld -m
#   elf_i386; no i386 C library headers needed): qemu ignores
#   MAP_FIXED_NOREPLACE, which made every 32-bit start take over a minute,
#   and gives fault signals trap number -1, which turned every access fault
#   into an illegal instruction. LD_PRELOAD names the library under ld.so's
#   $LIB: lib/i386-linux-gnu in i386 processes, lib/x86_64-linux-gnu, where
#   an empty library stands, in Wine's 64-bit ones.
# - A WoW64 prefix of its own (build/wineprefix-wow64), made by wine64
#   wineboot inside the namespace, since filling its syswow64 takes a 32-bit
#   step: Wine's own services then run 64-bit and natively, and only the
#   program under test is 32-bit. (Wine's services in a 32-bit-only prefix
#   crash under qemu.) Without syswow64 a 32-bit program cannot load
#   kernel32.dll.
# - WINEDLLOVERRIDES=winedbg.exe=d: a crashing program would otherwise start
#   Wine's 32-bit debugger, which waits for the timeout; without it a crash
#   ends the process within seconds. Managed=N saves a two-second wait in
#   every DestroyWindow, as for the 64-bit runs (wine_env.sh).
#
# Limit: under qemu-i386 7.2 a 32-bit process with several threads crashes
# (thread-local segments are not kept per thread). Under qemu the 32-bit
# host therefore keeps to one thread (chart_host --single-thread): the
# library's own loop fed from other threads runs on the 64-bit DLL, and on
# the 32-bit one only where the kernel runs i386 code.
set -u
root=$(cd "$(dirname "$0")/../.." && pwd)
cd "$root" || exit 2
source tests/wine/wine_env.sh
export WINEPREFIX=$root/build/wineprefix-wow64 WINEDLLOVERRIDES=winedbg.exe=d
wine32=/usr/lib/wine/wine
mends=$root/build/wine32-mends
mendsLibrary=libqemu_i386_mends.so
machineEntry=/proc/sys/fs/binfmt_misc/qemu-i386
prefixMarker=$WINEPREFIX/.velmora_wow64_ready

# In the namespace: sets up the route and says which it is in $route.
enterRoute() {
    local binfmt=/proc/sys/fs/binfmt_misc ownBinfmt=0
    mount -t binfmt_misc binfmt_misc "$binfmt" 2>/dev/null && ownBinfmt=1
    # With no binfmt_misc of its own (before Linux 6.7) a machine-wide qemu
    # entry would make the loader start here too, and the route be taken
    # for native.
    if [[ ${WINE32_ROUTE:-} != qemu ]] && "$wine32" --version >/dev/null 2>&1; then
        route=native
        return 0
    fi
    if ((!ownBinfmt)); then
        echo "the kernel runs no i386 code here and gives the namespace no binfmt_misc of its own (Linux 6.7" \
            "or later), so qemu-i386 cannot be registered privately" >&2
        return 1
    fi
    # ELF, 32-bit, little-endian, version 1, executable or shared object,
    # machine 3 (Intel 386).
    local magic='\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00'
    local mask='\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff'
    echo ":qemu-i386:M::$magic:$mask:/usr/bin/qemu-i386-static:F" >"$binfmt/register" || return 1
    export LD_PRELOAD="$mends/\$LIB/$mendsLibrary"
    route=qemu
}

if [[ ${1:-} == --inside ]]; then
    mode=$2
    shift 2
    enterRoute || exit 1
    case $mode in
    route)
        echo "$route"
        ;;
    prefix)
        /usr/lib/wine/wine64 wineboot -i >/dev/null 2>&1 &&
            /usr/lib/wine/wine64 reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1 &&
            /usr/lib/wine/wineserver -w || exit 1
        # syswow64 stays empty when the 32-bit half of wineboot cannot run.
        [[ -f $WINEPREFIX/drive_c/windows/syswow64/kernel32.dll ]] || exit 1
        touch "$prefixMarker"
        ;;
    run)
        # A random start keeps runs from other worktrees off one display
        # (see runOnDisplay in wine_env.sh).
        xvfb-run -a -n $((200 + RANDOM % 700)) -s "-screen 0 1280x1024x24" "$wine32" "$@"
        ;;
    esac
    exit
fi

# Runs this script's MODE in fresh namespaces, for at most SECONDS.
inNamespaces() {
    local seconds=$1
    shift
    timeout --kill-after=10 "$seconds" unshare --user --map-root-user --mount --pid --fork --kill-child \
        --mount-proc "$root/tests/wine/run_wine32.sh" --inside "$@"
}

# The mends library, and the empty one the 64-bit processes load instead.
buildMends() {
    local source=tests/wine/qemu_i386_mends.c
    local i386=$mends/lib/i386-linux-gnu/$mendsLibrary x86_64=$mends/lib/x86_64-linux-gnu/$mendsLibrary
    [[ $i386 -nt $source && -f $x86_64 ]] && return 0
    mkdir -p "${i386%/*}" "${x86_64%/*}"
    gcc -m32 -O2 -fPIC -fvisibility=hidden -ffreestanding -fno-stack-protector -Wall -Wextra -Werror \
        -c "$source" -o "$mends/qemu_i386_mends.o" &&
        ld -m elf_i386 -shared -o "$i386" "$mends/qemu_i386_mends.o" &&
        gcc -shared -nostdlib -x c /dev/null -o "$x86_64"
}

# Makes the WoW64 prefix once (about 25 s under qemu); runs wait for it.
preparePrefix() {
    [[ -f $prefixMarker ]] && return 0
    mkdir -p build
    (
        flock 9
        [[ -f $prefixMarker ]] || inNamespaces 300 prefix
    ) 9>"$root/build/wineprefix-wow64.lock"
}

machineEntryBefore=0
[[ -e $machineEntry ]] && machineEntryBefore=1
# A run after which a qemu entry for the whole machine exists fails, whatever
# its own result.
checkNoMachineEntry() {
    if ((!machineEntryBefore)) && [[ -e $machineEntry ]]; then
        echo "FAIL: a machine-wide binfmt_misc entry $machineEntry appeared" >&2
        return 1
    fi
}

buildMends || { echo "cannot build the qemu mends (gcc -m32, ld -m elf_i386)" >&2; exit 2; }
if [[ ${1:-} == --route ]]; then
    inNamespaces 30 route
    status=$?
    checkNoMachineEntry || exit 1
    exit $status
fi
if (($# < 2)); then
    echo "usage: $0 SECONDS PROGRAM.exe [ARGUMENTS...] | --route" >&2
    exit 2
fi
preparePrefix || { echo "cannot make the WoW64 prefix $WINEPREFIX" >&2; exit 2; }
inNamespaces "$1" run "${@:2}"
status=$?
checkNoMachineEntry || exit 1
exit $status
