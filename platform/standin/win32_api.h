// Declarations of the Win32 subset the chart uses, for builds that have no
// Windows headers. Written from what the chart expects of each call; the
// behaviour lives beside this file, in kernel32.cpp, gdi32.cpp and the
// user32_*.cpp files (classes, windows, messages, painting).
// Sizes follow Win32: LONG, DWORD and UINT are 32 bits, handles are pointers.
#pragma once

#include <cstdint>

#define WINAPI
#define CALLBACK
#define APIENTRY

typedef int BOOL;
typedef unsigned char BYTE;
typedef std::uint16_t WORD;
typedef std::uint32_t DWORD;
// std::int32_t rather than long, because long is 64 bits on common non-Windows 64-bit platforms
// and would change the layout of RECT, POINT and the other structures below.
typedef std::int32_t LONG;
typedef int INT;
typedef unsigned int UINT;
// These follow pointer width, so WPARAM, LPARAM and LRESULT can carry a pointer, while LONG stays
// 32 bits on every build.
typedef std::intptr_t LONG_PTR;
typedef std::uintptr_t UINT_PTR;
typedef std::uintptr_t ULONG_PTR;
typedef UINT_PTR WPARAM;
typedef LONG_PTR LPARAM;
typedef LONG_PTR LRESULT;
typedef WORD ATOM;
// Red sits in the low byte, green in the next and blue in the third, with the top byte 0; red
// alone is 0x000000FF.
typedef DWORD COLORREF;
typedef char CHAR;
typedef const char* LPCSTR;
typedef char* LPSTR;
typedef void* LPVOID;
typedef void* HANDLE;

#define TRUE 1
#define FALSE 0

// Each handle becomes a pointer to its own struct, so passing an HDC where an HWND is expected
// fails to compile; the int member is never read.
#define STANDIN_DECLARE_HANDLE(name) \
    struct name##__ {                \
        int unused;                  \
    };                               \
    typedef struct name##__* name

STANDIN_DECLARE_HANDLE(HWND);
STANDIN_DECLARE_HANDLE(HDC);
STANDIN_DECLARE_HANDLE(HINSTANCE);
STANDIN_DECLARE_HANDLE(HICON);
STANDIN_DECLARE_HANDLE(HBRUSH);
STANDIN_DECLARE_HANDLE(HPEN);
STANDIN_DECLARE_HANDLE(HFONT);
STANDIN_DECLARE_HANDLE(HMENU);
// HMODULE is HINSTANCE and HCURSOR is HICON, so the result of LoadCursorA goes into
// WNDCLASSEXA::hCursor without a cast.
typedef HINSTANCE HMODULE;
typedef HICON HCURSOR;
// Any pen, brush or font handle converts implicitly to void* for SelectObject and DeleteObject;
// turning the result back into a typed handle needs a cast.
typedef void* HGDIOBJ;

#undef STANDIN_DECLARE_HANDLE

// In Win32 the right and bottom edges lie one past the last pixel, so the width is right - left.
struct RECT {
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
};
typedef RECT* LPRECT;

struct POINT {
    LONG x;
    LONG y;
};
typedef POINT* LPPOINT;

struct SYSTEMTIME {
    WORD wYear;
    WORD wMonth;
    WORD wDayOfWeek;
    WORD wDay;
    WORD wHour;
    WORD wMinute;
    WORD wSecond;
    WORD wMilliseconds;
};

// GetMessageA and PeekMessageA fill this in, and DispatchMessageA hands hwnd, message, wParam and
// lParam to the window procedure as its four arguments.
struct MSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
};
typedef MSG* LPMSG;

// BeginPaint fills this in, and EndPaint must receive the same structure; rcPaint is the part of
// the client area that needs repainting.
struct PAINTSTRUCT {
    HDC hdc;
    BOOL fErase;
    RECT rcPaint;
    BOOL fRestore;
    BOOL fIncUpdate;
    BYTE rgbReserved[32];
};

typedef LRESULT(CALLBACK* WNDPROC)(HWND, UINT, WPARAM, LPARAM);
typedef void(CALLBACK* TIMERPROC)(HWND, UINT, UINT_PTR, DWORD);

// Win32 requires cbSize to be set to sizeof(WNDCLASSEXA) before the structure is passed to
// RegisterClassExA, which returns 0 on failure.
struct WNDCLASSEXA {
    UINT cbSize;
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    LPCSTR lpszMenuName;
    LPCSTR lpszClassName;
    HICON hIconSm;
};

// Resource identifiers are small integers passed where a name would go.
#define MAKEINTRESOURCEA(i) (reinterpret_cast<LPSTR>(static_cast<ULONG_PTR>(static_cast<WORD>(i))))
// These two share one number and are told apart only by the loader that receives them, LoadIconA
// or LoadCursorA.
#define IDI_APPLICATION MAKEINTRESOURCEA(32512)
#define IDC_ARROW MAKEINTRESOURCEA(32512)

// Each component is cut to a byte before shifting, so RGB(256, 0, 0) is 0. RGB(0, 65, 255) gives
// 0x00FF4100, which is the chart's text colour.
#define RGB(r, g, b) \
    (static_cast<COLORREF>(static_cast<BYTE>(r) | (static_cast<WORD>(static_cast<BYTE>(g)) << 8) | (static_cast<DWORD>(static_cast<BYTE>(b)) << 16)))
// These undo RGB by shifting and truncating to a byte. For example, GetGValue(0x00FF4100) is 0x41,
// which is 65.
#define GetRValue(c) (static_cast<BYTE>(c))
#define GetGValue(c) (static_cast<BYTE>((c) >> 8))
#define GetBValue(c) (static_cast<BYTE>((c) >> 16))

// Library entry point reasons.
#define DLL_PROCESS_DETACH 0
#define DLL_PROCESS_ATTACH 1
#define DLL_THREAD_ATTACH 2
#define DLL_THREAD_DETACH 3

// Class styles and colours.
#define CS_VREDRAW 0x0001
#define CS_HREDRAW 0x0002
// In Win32 a class background may be a system colour index plus one, cast to HBRUSH, as in
// COLOR_WINDOW + 1.
#define COLOR_WINDOW 5
// These negative indexes select a fixed field of a class or window; non-negative indexes address
// the extra bytes set aside by cbClsExtra or cbWndExtra.
#define GCL_HBRBACKGROUND (-10)
#define GWL_STYLE (-16)
#define GWL_EXSTYLE (-20)
#define GWLP_WNDPROC (-4)
#define GCLP_WNDPROC (-24)

// Window styles.
#define WS_OVERLAPPED 0x00000000L
// WS_OVERLAPPED is 0, so it adds nothing to an OR; a resizable framed window combines it with
// WS_CAPTION, WS_SYSMENU and WS_THICKFRAME.
#define WS_CAPTION 0x00C00000L
#define WS_THICKFRAME 0x00040000L
#define WS_SYSMENU 0x00080000L
#define WS_VISIBLE 0x10000000L
// This is an extended style, so it belongs in the exStyle argument of CreateWindowExA, not in
// style.
#define WS_EX_COMPOSITED 0x02000000L

#define SW_HIDE 0
#define SW_SHOWNORMAL 1

// These flags combine by OR. With SWP_NOSIZE the width and height arguments are ignored, and with
// SWP_NOMOVE x and y are ignored.
#define SWP_NOSIZE 0x0001
#define SWP_NOMOVE 0x0002
#define SWP_NOZORDER 0x0004
#define SWP_NOACTIVATE 0x0010

// Message boxes.
#define MB_OK 0x00000000L
#define MB_ICONERROR 0x00000010L
#define IDOK 1

// Messages.
#define WM_NULL 0x0000
#define WM_CREATE 0x0001
#define WM_DESTROY 0x0002
#define WM_SIZE 0x0005
#define WM_PAINT 0x000F
#define WM_CLOSE 0x0010
// GetMessageA returns 0 when it retrieves this message; PostQuitMessage posts it with the exit
// code in wParam.
#define WM_QUIT 0x0012
#define WM_ERASEBKGND 0x0014
#define WM_TIMER 0x0113
// Message numbers from WM_USER upward are free for a window class's own messages.
#define WM_USER 0x0400

// PM_NOREMOVE leaves the message in the queue. PeekMessageA, unlike GetMessageA, returns at once
// when the queue is empty.
#define PM_NOREMOVE 0x0000
#define PM_REMOVE 0x0001

// GDI.
#define PS_SOLID 0
#define FW_NORMAL 400
#define SHIFTJIS_CHARSET 128
#define OUT_DEFAULT_PRECIS 0
#define CLIP_DEFAULT_PRECIS 0
#define PROOF_QUALITY 2
#define FIXED_PITCH 1
// Pitch occupies the low bits and the family bits 4 to 7, so the two combine by OR into
// pitchAndFamily.
#define FF_MODERN (3 << 4)
// The -1 passes through LONG_PTR so that the value has every bit set at pointer width and never
// equals a null handle.
#define HGDI_ERROR (reinterpret_cast<HGDIOBJ>(static_cast<LONG_PTR>(-1)))

// KERNEL32
void WINAPI GetLocalTime(SYSTEMTIME* time);
int WINAPI lstrlenA(LPCSTR text);
DWORD WINAPI GetCurrentThreadId();
void WINAPI Sleep(DWORD milliseconds);
// This is a 32-bit millisecond count that wraps after about 49.7 days; take differences in DWORD
// arithmetic so they stay right across the wrap.
DWORD WINAPI GetTickCount();

// USER32: classes and windows
ATOM WINAPI RegisterClassExA(const WNDCLASSEXA* windowClass);
BOOL WINAPI UnregisterClassA(LPCSTR className, HINSTANCE instance);
HICON WINAPI LoadIconA(HINSTANCE instance, LPCSTR name);
HCURSOR WINAPI LoadCursorA(HINSTANCE instance, LPCSTR name);
HWND WINAPI CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width,
                            int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param);
BOOL WINAPI DestroyWindow(HWND window);
BOOL WINAPI IsWindow(HWND window);
BOOL WINAPI ShowWindow(HWND window, int command);
BOOL WINAPI IsWindowVisible(HWND window);
BOOL WINAPI SetWindowPos(HWND window, HWND insertAfter, int x, int y, int width, int height, UINT flags);
BOOL WINAPI GetWindowRect(HWND window, LPRECT rect);
BOOL WINAPI GetClientRect(HWND window, LPRECT rect);
// GetWindowLongA returns only 32 bits, so a pointer-width value such as a GWLP_WNDPROC procedure
// must be written through SetWindowLongPtrA.
LONG WINAPI GetWindowLongA(HWND window, int index);
LONG_PTR WINAPI SetWindowLongPtrA(HWND window, int index, LONG_PTR value);
DWORD WINAPI GetClassLongA(HWND window, int index);
ULONG_PTR WINAPI SetClassLongPtrA(HWND window, int index, LONG_PTR value);
int WINAPI GetClassNameA(HWND window, LPSTR buffer, int size);
int WINAPI GetWindowTextA(HWND window, LPSTR buffer, int size);
DWORD WINAPI GetWindowThreadProcessId(HWND window, DWORD* processId);
int WINAPI MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type);

// USER32: messages, timers, painting
BOOL WINAPI GetMessageA(LPMSG message, HWND window, UINT filterMin, UINT filterMax);
BOOL WINAPI PeekMessageA(LPMSG message, HWND window, UINT filterMin, UINT filterMax, UINT removeFlags);
BOOL WINAPI TranslateMessage(const MSG* message);
LRESULT WINAPI DispatchMessageA(const MSG* message);
// PostMessageA queues the message and returns at once; SendMessageA calls the window procedure and
// waits for its LRESULT.
BOOL WINAPI PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT WINAPI SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void WINAPI PostQuitMessage(int exitCode);
LRESULT WINAPI DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
UINT_PTR WINAPI SetTimer(HWND window, UINT_PTR id, UINT periodMs, TIMERPROC callback);
BOOL WINAPI KillTimer(HWND window, UINT_PTR id);
BOOL WINAPI InvalidateRect(HWND window, const RECT* rect, BOOL erase);
BOOL WINAPI UpdateWindow(HWND window);
// Call this only while handling WM_PAINT and pair it with EndPaint, which validates the update
// region; without EndPaint, WM_PAINT keeps arriving.
HDC WINAPI BeginPaint(HWND window, PAINTSTRUCT* paint);
BOOL WINAPI EndPaint(HWND window, const PAINTSTRUCT* paint);
int WINAPI FillRect(HDC dc, const RECT* rect, HBRUSH brush);

// GDI32
HPEN WINAPI CreatePen(int style, int width, COLORREF colour);
HBRUSH WINAPI CreateSolidBrush(COLORREF colour);
HFONT WINAPI CreateFontA(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                         DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outputPrecision, DWORD clipPrecision,
                         DWORD quality, DWORD pitchAndFamily, LPCSTR face);
// This returns the object that was selected before; that object must be put back before the new
// one can be deleted.
HGDIOBJ WINAPI SelectObject(HDC dc, HGDIOBJ object);
BOOL WINAPI DeleteObject(HGDIOBJ object);
COLORREF WINAPI SetTextColor(HDC dc, COLORREF colour);
BOOL WINAPI MoveToEx(HDC dc, int x, int y, LPPOINT previous);
BOOL WINAPI LineTo(HDC dc, int x, int y);
BOOL WINAPI Rectangle(HDC dc, int left, int top, int right, int bottom);
BOOL WINAPI TextOutA(HDC dc, int x, int y, LPCSTR text, int length);
