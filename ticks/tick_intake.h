// Stamping a tick with the local time before it is folded in.
#pragma once

#include "../platform/win32.h"

#include <string>

// hh:mm:ss.mmm, each field zero-filled to its width.
std::string formatTimeText(const SYSTEMTIME& time);

// The body of the sendticks export, to be called with chartLock held.
void takeTick(double bid, double ask);
