// The stand-in's USER32 window classes: registration, the class records
// windows are made from, and the system icons and cursors a class names.
#include "recorder.h"
#include "user32_internal.h"

#include <algorithm>
#include <cctype>

namespace standin::user32 {

// Class names compare without regard to case, as in Windows.
std::string classKeyOf(const std::string& name) {
    // Lowercases a copy byte by byte. The unsigned char cast keeps bytes above 0x7F valid input
    // for tolower. For example, "MyClass" becomes "myclass".
    std::string key = name;
    std::transform(key.begin(), key.end(), key.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return key;
}

WindowClass* findClass(LPCSTR name) {
    if (name == nullptr) return nullptr;
    // A name at or below 0xFFFF is an atom, not a pointer. It is matched by a linear search over
    // every class's atom.
    if (isResourceId(name)) {
        for (auto& entry : classes) {
            if (entry.second.atom == numberOf(name)) return &entry.second;
        }
        return nullptr;
    }
    // A string name is looked up by its lowercased key, so "MYCLASS" finds a class registered as
    // "MyClass".
    const auto found = classes.find(classKeyOf(name));
    return found == classes.end() ? nullptr : &found->second;
}

// Gives null once the window's class has been erased from the map.
WindowClass* classOf(const Window& window) {
    const auto found = classes.find(window.classKey);
    return found == classes.end() ? nullptr : &found->second;
}

}  // namespace standin::user32

namespace {

using namespace standin::user32;

// Each successful registration takes the next atom, counting up from 0xC000. The counter is never
// lowered, so an unregistered class's atom is not reused.
constexpr ATOM firstClassAtom = 0xC000;
ATOM nextClassAtom = firstClassAtom;
// System icons and cursors keep their handles for the whole process.
std::map<std::uintptr_t, HICON> loadedIcons;
std::map<std::uintptr_t, HCURSOR> loadedCursors;

// Only these numeric ids get a handle. Any other id makes the loaders return null.
bool knownIcon(std::uintptr_t id) { return id >= 32512 && id <= 32518; }
bool knownCursor(std::uintptr_t id) { return (id >= 32512 && id <= 32516) || (id >= 32640 && id <= 32651); }

template <typename Handle>
Handle loadSystemImage(std::map<std::uintptr_t, Handle>& loaded, HINSTANCE instance, LPCSTR name, bool known) {
    // A handle is given only for a null instance, a numeric name and a known id. Otherwise the
    // call returns null without taking the lock.
    if (instance != nullptr || !isResourceId(name) || !known) return nullptr;
    std::lock_guard<std::mutex> lock(userMutex);
    // operator[] inserts a null entry the first time an id is asked for. That entry is then filled
    // with a fresh handle, and later calls for the same id return the same handle.
    Handle& handle = loaded[numberOf(name)];
    if (handle == nullptr) handle = handleFromNumber<Handle>(standin::detail::newHandleValue());
    return handle;
}

}  // namespace

ATOM WINAPI RegisterClassExA(const WNDCLASSEXA* windowClass) {
    if (windowClass == nullptr) {
        // A null record is logged with no arguments and fails.
        logCall("RegisterClassExA", {});
        return 0;
    }
    const WNDCLASSEXA& record = *windowClass;
    const bool named = record.lpszClassName != nullptr && !isResourceId(record.lpszClassName);
    // The call is logged before the failure check and the validation, so rejected calls still
    // appear in the log. An atom-form name leaves the text empty.
    logCall("RegisterClassExA",
            {record.cbSize, record.style, static_cast<std::int64_t>(reinterpret_cast<std::uintptr_t>(record.lpfnWndProc)),
             record.cbClsExtra, record.cbWndExtra, handleNumber(record.hInstance), handleNumber(record.hIcon),
             handleNumber(record.hCursor), handleNumber(record.hbrBackground), handleNumber(record.lpszMenuName),
             handleNumber(record.hIconSm)},
            named ? std::string(record.lpszClassName) : std::string());
    // The injected failure is used up before validation, so even an invalid record consumes one
    // pending failure.
    if (takeInjectedFailure("RegisterClassExA")) return 0;
    // The class needs the exact cbSize, a string name (not an atom) and a window procedure.
    if (record.cbSize != sizeof(WNDCLASSEXA) || !named || record.lpfnWndProc == nullptr) return 0;
    std::lock_guard<std::mutex> lock(userMutex);
    const std::string key = classKeyOf(record.lpszClassName);
    // Duplicates are judged by the lowercased key, so registering "Foo" and then "FOO" makes the
    // second call return 0.
    if (classes.count(key) != 0) return 0;
    WindowClass entry;
    entry.name = record.lpszClassName;
    entry.atom = nextClassAtom++;
    entry.style = record.style;
    entry.procedure = record.lpfnWndProc;
    entry.instance = record.hInstance;
    entry.icon = record.hIcon;
    entry.cursor = record.hCursor;
    entry.background = record.hbrBackground;
    entry.smallIcon = record.hIconSm;
    // The menu name and the extra-byte counts are logged but not kept in the class record.
    classes[key] = entry;
    return entry.atom;
}

BOOL WINAPI UnregisterClassA(LPCSTR className, HINSTANCE instance) {
    logCall("UnregisterClassA", {handleNumber(instance)},
            className != nullptr && !isResourceId(className) ? std::string(className) : std::string());
    std::lock_guard<std::mutex> lock(userMutex);
    // className may be a string or an atom. The instance argument is only logged and is not
    // matched against the class.
    const WindowClass* entry = findClass(className);
    if (entry == nullptr) return FALSE;
    // The key is built from the stored name, not the argument, so a class named by its atom is
    // found and erased by its real key.
    const std::string key = classKeyOf(entry->name);
    // Windows refuses while a window of the class exists.
    for (const auto& window : windows) {
        if (window.second.classKey == key) return FALSE;
    }
    classes.erase(key);
    return TRUE;
}

HICON WINAPI LoadIconA(HINSTANCE instance, LPCSTR name) {
    logCall("LoadIconA", {handleNumber(instance), handleNumber(name)});
    // A string name gives a pointer value above 0xFFFF. loadSystemImage rejects it whatever
    // knownIcon says.
    return loadSystemImage(loadedIcons, instance, name, knownIcon(numberOf(name)));
}

HCURSOR WINAPI LoadCursorA(HINSTANCE instance, LPCSTR name) {
    logCall("LoadCursorA", {handleNumber(instance), handleNumber(name)});
    return loadSystemImage(loadedCursors, instance, name, knownCursor(numberOf(name)));
}

DWORD WINAPI GetClassLongA(HWND window, int index) {
    logCall("GetClassLongA", {handleNumber(window), index});
    std::lock_guard<std::mutex> lock(userMutex);
    const Window* target = findWindow(window);
    const WindowClass* windowClass = target != nullptr ? classOf(*target) : nullptr;
    // Only GCL_HBRBACKGROUND is answered. Unknown windows and other indexes give 0, and the brush
    // handle is cut to 32 bits.
    if (windowClass == nullptr || index != GCL_HBRBACKGROUND) return 0;
    return static_cast<DWORD>(numberOf(windowClass->background));
}

ULONG_PTR WINAPI SetClassLongPtrA(HWND window, int index, LONG_PTR value) {
    logCall("SetClassLongPtrA", {handleNumber(window), index, value});
    std::lock_guard<std::mutex> lock(userMutex);
    const Window* target = findWindow(window);
    WindowClass* windowClass = target != nullptr ? classOf(*target) : nullptr;
    if (windowClass == nullptr) return 0;
    ULONG_PTR previous = 0;
    // Only these two indexes change the class; any other index returns 0 and changes nothing.
    // Window records keep their own procedure field, which this does not touch.
    switch (index) {
    case GCLP_WNDPROC:
        previous = reinterpret_cast<ULONG_PTR>(windowClass->procedure);
        windowClass->procedure = reinterpret_cast<WNDPROC>(value);
        break;
    case GCL_HBRBACKGROUND:
        previous = numberOf(windowClass->background);
        windowClass->background = handleFromNumber<HBRUSH>(static_cast<std::uintptr_t>(value));
        break;
    default:
        break;
    }
    return previous;
}

int WINAPI GetClassNameA(HWND window, LPSTR buffer, int size) {
    logCall("GetClassNameA", {handleNumber(window), size});
    std::lock_guard<std::mutex> lock(userMutex);
    const Window* target = findWindow(window);
    const WindowClass* windowClass = target != nullptr ? classOf(*target) : nullptr;
    // An unknown window gives 0. Otherwise copyText cuts the name to fit the buffer and returns
    // the count it copied.
    return windowClass != nullptr ? copyText(windowClass->name, buffer, size) : 0;
}
