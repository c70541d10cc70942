/* Preloaded into 32-bit Wine when it runs under qemu-i386 7.2 (see
 * run_wine32.sh), to mend two gaps of that qemu that Wine trips over. Built
 * freestanding (gcc -m32 -ffreestanding, ld -m elf_i386 -shared): no i386 C
 * library headers are needed, so the few kernel and C library layouts used
 * are written out here, for i386 Linux only.
 *
 * 1. qemu treats MAP_FIXED_NOREPLACE as a plain hint and maps elsewhere when
 *    the address is taken. Wine reserves its address space with that flag and
 *    then retries about 131 000 times, so each 32-bit process took a minute
 *    or more to start. mmap64 here does what the kernel's flag does: it maps
 *    at the address as a hint and, when the mapping landed elsewhere, unmaps
 *    it and fails with EEXIST. System calls are made directly (mmap2,
 *    munmap), since the C library's mmap64 is the symbol replaced.
 * 2. qemu delivers fault signals with the trap number -1 in the context, and
 *    Wine takes the trap number to tell an access fault from other
 *    exceptions, so every access fault became an illegal instruction (and
 *    IsBadReadPtr ended the process). sigaction here wraps the handlers Wine
 *    installs for the fault signals and, when the trap number is -1, puts in
 *    the one the kernel gives for the signal and its code before calling
 *    Wine's handler.
 */

typedef unsigned int size_t;

#define EXPORTED __attribute__((visibility("default")))

enum {
    sysMunmap = 91,
    sysMmap2 = 192,
    mapFixedNoReplace = 0x100000,
    pageShift = 12,
    errnoEinval = 22,
    errnoEexist = 17,
};

/* The kernel's i386 system call gate; returns the result or -errno. */
__attribute__((visibility("hidden"))) long rawSyscall6(long number, long a, long b, long c, long d, long e, long f);
__asm__(".text\n"
        ".type rawSyscall6, @function\n"
        "rawSyscall6:\n"
        "    pushl %ebp\n"
        "    pushl %edi\n"
        "    pushl %esi\n"
        "    pushl %ebx\n"
        "    movl 20(%esp), %eax\n"
        "    movl 24(%esp), %ebx\n"
        "    movl 28(%esp), %ecx\n"
        "    movl 32(%esp), %edx\n"
        "    movl 36(%esp), %esi\n"
        "    movl 40(%esp), %edi\n"
        "    movl 44(%esp), %ebp\n"
        "    int $0x80\n"
        "    popl %ebx\n"
        "    popl %esi\n"
        "    popl %edi\n"
        "    popl %ebp\n"
        "    ret\n"
        ".size rawSyscall6, .-rawSyscall6\n");

extern int* __errno_location(void);
extern void* dlsym(void* handle, const char* name);
#define RTLD_NEXT ((void*)-1l)
#define MAP_FAILED ((void*)-1)

static void* failWith(int error) {
    *__errno_location() = error;
    return MAP_FAILED;
}

EXPORTED void* mmap64(void* address, size_t length, int protection, int flags, int fd, long long offset) {
    if ((offset & ((1 << pageShift) - 1)) != 0 || offset < 0) return failWith(errnoEinval);
    const long result = rawSyscall6(sysMmap2, (long)address, (long)length, protection, flags & ~mapFixedNoReplace,
                                    fd, (long)(offset >> pageShift));
    if ((unsigned long)result > -4096ul) return failWith((int)-result);
    if ((flags & mapFixedNoReplace) && (void*)result != address) {
        rawSyscall6(sysMunmap, result, (long)length, 0, 0, 0, 0);
        return failWith(errnoEexist);
    }
    return (void*)result;
}

EXPORTED void* mmap(void* address, size_t length, int protection, int flags, int fd, long offset) {
    return mmap64(address, length, protection, flags, fd, offset);
}

/* The C library's i386 layouts: struct sigaction (handler, 128-byte mask,
 * flags, restorer), the head of siginfo_t, and ucontext_t up to the general
 * registers of its machine context. */
struct SignalInfo {
    int number;
    int error;
    int code;
};
typedef void (*InfoHandler)(int, struct SignalInfo*, void*);
struct SignalAction {
    InfoHandler handler;
    unsigned long mask[32];
    int flags;
    void (*restorer)(void);
};
struct UserContext {
    unsigned long flags;
    void* link;
    void* stackPointer;
    int stackFlags;
    size_t stackSize;
    int registers[19];
};

enum {
    saSiginfo = 4,
    registerTrapNumber = 12,
    signalIll = 4,
    signalTrap = 5,
    signalBus = 7,
    signalFpe = 8,
    signalSegv = 11,
    signalCount = 65,
    segvMapErr = 1,
    segvAccErr = 2,
    fpeIntDiv = 1,
    fpeIntOvf = 2,
    trapBrkpt = 1,
    trapTrace = 2,
};

static InfoHandler wineHandlers[signalCount];

static int isFaultSignal(int number) {
    return number == signalSegv || number == signalBus || number == signalIll || number == signalFpe ||
           number == signalTrap;
}

/* The x86 exception vector the kernel would have reported. */
static int trapNumberFor(int number, int code) {
    switch (number) {
    case signalSegv:
        return code == segvMapErr || code == segvAccErr ? 14 : 13;
    case signalIll:
        return 6;
    case signalFpe:
        return code == fpeIntDiv ? 0 : code == fpeIntOvf ? 4 : 16;
    case signalTrap:
        return code == trapTrace ? 1 : 3;
    default:
        return 13;
    }
}

static void mendTrapNumber(int number, struct SignalInfo* info, void* context) {
    struct UserContext* user = context;
    if (user->registers[registerTrapNumber] == -1) {
        user->registers[registerTrapNumber] = trapNumberFor(number, info->code);
    }
    wineHandlers[number](number, info, context);
}

typedef int (*SigactionFunction)(int, const struct SignalAction*, struct SignalAction*);

EXPORTED int sigaction(int number, const struct SignalAction* action, struct SignalAction* previous) {
    static SigactionFunction next;
    if (next == 0) next = (SigactionFunction)dlsym(RTLD_NEXT, "sigaction");
    if (number <= 0 || number >= signalCount || !isFaultSignal(number)) return next(number, action, previous);

    /* Wine's handler is recorded before the wrapper is installed, so that a
     * signal between the two finds it. */
    const InfoHandler installed = wineHandlers[number];
    const int wrap = action != 0 && (action->flags & saSiginfo) != 0;
    struct SignalAction wrapped;
    if (wrap) {
        wrapped = *action;
        wrapped.handler = mendTrapNumber;
        wineHandlers[number] = action->handler;
    }
    const int result = next(number, wrap ? &wrapped : action, previous);
    if (result != 0) wineHandlers[number] = installed;
    if (previous != 0 && previous->handler == mendTrapNumber) previous->handler = installed;
    return result;
}
