// The one place that brings in the Win32 API. On Windows that is the system
// header; elsewhere it is our own stand-in, which implements the subset of
// KERNEL32, USER32 and GDI32 the chart uses and records what it is asked to do.
#pragma once

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include "standin/win32_api.h"
#endif
