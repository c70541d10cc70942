// A GDI object selected into a device context for one drawing, then selected
// out and deleted again.
#pragma once

#include "../platform/win32.h"

// Takes an object just created, selects it and keeps the object it replaces.
// On leaving the scope it selects that object back, then deletes its own.
// A failed creation is passed along unexamined: the calls stay the same.
class SelectedObject {
public:
    SelectedObject(HDC targetDc, HGDIOBJ createdObject) noexcept
        : dc(targetDc), object(createdObject), previous(SelectObject(targetDc, createdObject)) {}
    ~SelectedObject() {
        SelectObject(dc, previous);
        DeleteObject(object);
    }
    SelectedObject(const SelectedObject&) = delete;
    SelectedObject& operator=(const SelectedObject&) = delete;

private:
    HDC dc;
    HGDIOBJ object;
    HGDIOBJ previous;
};
