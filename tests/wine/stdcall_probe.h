// 32-bit x86 only: calls a stdcall function the way a 32-bit host's compiled
// code does (the arguments pushed last to first, then `call`) and records
// what a host relies on and a C++ call cannot see: how many bytes the callee
// took off the stack on return, and whether it kept EBX, ESI, EDI and EBP,
// the x87 register stack and the x87 control word.
#pragma once

#if !defined(__i386__)
#error "stdcall_probe.h is for 32-bit x86 builds"
#endif

#include <cstddef>
#include <cstdint>
#include <cstring>

struct StdcallFrame {
    std::uint32_t function;
    std::uint32_t argumentBytes;     // a multiple of 4
    const std::uint32_t* arguments;  // first argument first, as they lie on the stack
    std::uint32_t registersIn[4];    // EBX, ESI, EDI, EBP as the callee gets them
    std::uint32_t espBefore;         // before the arguments were pushed
    std::uint32_t espAfter;          // right after the callee returned
    std::uint32_t registersOut[4];   // EBX, ESI, EDI, EBP as the callee left them
    std::uint32_t eax;
    std::uint16_t fpuStatusBefore;
    std::uint16_t fpuStatusAfter;
    std::uint16_t fpuControlBefore;
    std::uint16_t fpuControlAfter;
    std::uint32_t probeStack;  // the probe's own, put back after the call
};

// stdcall_probe.cpp's assembly reads and writes the frame at these offsets.
static_assert(offsetof(StdcallFrame, argumentBytes) == 4 && offsetof(StdcallFrame, arguments) == 8 &&
                  offsetof(StdcallFrame, registersIn) == 12 && offsetof(StdcallFrame, espBefore) == 28 &&
                  offsetof(StdcallFrame, espAfter) == 32 && offsetof(StdcallFrame, registersOut) == 36 &&
                  offsetof(StdcallFrame, eax) == 52 && offsetof(StdcallFrame, fpuStatusBefore) == 56 &&
                  offsetof(StdcallFrame, fpuStatusAfter) == 58 && offsetof(StdcallFrame, fpuControlBefore) == 60 &&
                  offsetof(StdcallFrame, fpuControlAfter) == 62 && offsetof(StdcallFrame, probeStack) == 64,
              "frame layout the probe's assembly expects");

// Must succeed once before the first probeStdcall.
bool prepareStdcallProbe();

// Makes the call `frame` describes and fills in the rest of it. The callee
// gets a stack 4 bytes off a 16-byte boundary (32-bit Windows promises only
// 4-byte alignment), and the stack pointer is put back wherever the callee
// left it, so a wrong count is reported rather than fatal. Any thread may
// probe.
extern "C" void probeStdcall(StdcallFrame* frame) __asm__("velmoraProbeStdcall");

// The callee's arguments as 4-byte stack slots, first argument first.
struct StackArguments {
    std::uint32_t words[16] = {};
    std::uint32_t bytes = 0;

    template <typename Value>
    void push(const Value& value) {
        static_assert(sizeof(Value) == 4 || sizeof(Value) == 8, "a stack slot of 4 or 8 bytes");
        std::memcpy(reinterpret_cast<char*>(words) + bytes, &value, sizeof value);
        bytes += sizeof value;
    }
};
