// The probe's call, in assembly: see stdcall_probe.h.
#include "stdcall_probe.h"

#include <windows.h>

// During the call every register the probe could keep the frame's address
// in belongs to the callee (EAX, ECX and EDX are the callee's to clobber, the
// other four hold the values under test), and the stack pointer may come
// back wrong. The address therefore waits in a slot of the thread's own TEB
// (TlsSlots, at FS:0xE10 on 32-bit Windows) under an index from TlsAlloc;
// the slot's earlier value is kept on the stack and put back.
extern "C" DWORD probeTlsIndex __asm__("velmoraProbeTlsIndex");
DWORD probeTlsIndex = TLS_OUT_OF_INDEXES;

bool prepareStdcallProbe() {
    if (probeTlsIndex == TLS_OUT_OF_INDEXES) probeTlsIndex = TlsAlloc();
    // The TEB holds the first 64 slots.
    return probeTlsIndex < 64;
}

__asm__(".text\n"
        ".globl velmoraProbeStdcall\n"
        "velmoraProbeStdcall:\n"
        "    pushl %ebp\n"
        "    pushl %ebx\n"
        "    pushl %esi\n"
        "    pushl %edi\n"
        "    movl 20(%esp), %eax\n"  // the frame
        "    movl velmoraProbeTlsIndex, %ecx\n"
        "    pushl %fs:0xe10(,%ecx,4)\n"
        "    movl %eax, %fs:0xe10(,%ecx,4)\n"
        "    movl %esp, 64(%eax)\n"
        "    fnstsw 56(%eax)\n"
        "    fnstcw 60(%eax)\n"
        // Room for the arguments, ending 4 bytes above a 16-byte boundary.
        "    movl 4(%eax), %ecx\n"
        "    leal -16(%esp), %edx\n"
        "    subl %ecx, %edx\n"
        "    andl $-16, %edx\n"
        "    leal 4(%edx,%ecx), %esp\n"
        "    movl %esp, 28(%eax)\n"
        "    movl 8(%eax), %edx\n"
        "1:  testl %ecx, %ecx\n"
        "    jz 2f\n"
        "    subl $4, %ecx\n"
        "    pushl (%edx,%ecx)\n"
        "    jmp 1b\n"
        "2:  movl 12(%eax), %ebx\n"
        "    movl 16(%eax), %esi\n"
        "    movl 20(%eax), %edi\n"
        "    movl 24(%eax), %ebp\n"
        "    call *(%eax)\n"
        "    movl velmoraProbeTlsIndex, %ecx\n"
        "    movl %fs:0xe10(,%ecx,4), %ecx\n"
        "    movl %esp, 32(%ecx)\n"
        "    movl %ebx, 36(%ecx)\n"
        "    movl %esi, 40(%ecx)\n"
        "    movl %edi, 44(%ecx)\n"
        "    movl %ebp, 48(%ecx)\n"
        "    movl %eax, 52(%ecx)\n"
        "    fnstsw 58(%ecx)\n"
        "    fnstcw 62(%ecx)\n"
        "    movl 64(%ecx), %esp\n"
        "    movl velmoraProbeTlsIndex, %ecx\n"
        "    popl %fs:0xe10(,%ecx,4)\n"
        "    popl %edi\n"
        "    popl %esi\n"
        "    popl %ebx\n"
        "    popl %ebp\n"
        "    ret\n");
