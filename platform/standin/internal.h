// Shared plumbing of the stand-in's USER32 and GDI32 halves: the call log,
// injected failures, handle numbers and the resets behind resetAll. Lock
// order: the USER32 lock may be held while taking the GDI32 lock or the
// recorder's lock, never the other way round.
#pragma once

#include "win32_api.h"

#include <cstdint>
#include <string>
#include <vector>

namespace standin::detail {

// Appends one entry to the call log (see recorder.h for the shapes).
void logCall(const char* name, std::vector<std::int64_t> args, std::string text = {});
// True when an injected failure of `function` is pending; uses it up.
bool takeInjectedFailure(const char* function);
void recordMessageBox(HWND owner, const std::string& text, const std::string& caption, UINT type);

// Handle values are small integers so they fit a DWORD as Win32 lets them.
// Values up to 31 are left free for system colour brushes and the stock
// objects sit below firstHandleValue. Numbers are never reused, not even
// across resetAll, so a handle kept from an earlier test never aliases a new
// object.
constexpr std::uintptr_t firstHandleValue = 0x1000;
std::uintptr_t newHandleValue();

template <typename Handle>
std::int64_t handleNumber(Handle handle) {
    return static_cast<std::int64_t>(reinterpret_cast<std::uintptr_t>(handle));
}
template <typename Handle>
Handle handleFromNumber(std::uintptr_t value) {
    return reinterpret_cast<Handle>(value);
}

// FillRect without a log entry, for the stand-in's own erasing.
int fillRectUnlogged(HDC dc, const RECT& rect, HBRUSH brush);

void resetRecorder();
void resetUser32();
void resetGdi32();

}  // namespace standin::detail
