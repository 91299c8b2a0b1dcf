// Objects that receive a window's messages.
#include "platform/window.h"

#include <commctrl.h>

#include <algorithm>
#include <utility>

extern "C" IMAGE_DOS_HEADER __ImageBase;  // NOLINT(bugprone-reserved-identifier): the linker's name

namespace {

RECT WorkAreaNear(HWND window) {
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &monitor);
    return monitor.rcWork;
}

// Where a span starts that is centred on `middle` and kept within the bounds; the low one wins.
LONG Place(LONG middle, LONG length, LONG low, LONG high) {
    return std::max(low, std::min(middle - length / 2, high - length));
}

}  // namespace

void CWindowBase::CenterWindow() const {
    RECT own;
    if (!GetWindowRect(m_window, &own))
        return;
    const HWND owner = GetWindow(m_window, GW_OWNER);
    const bool overOwner = owner && IsWindowVisible(owner) && !IsIconic(owner);
    const RECT area = WorkAreaNear(overOwner ? owner : m_window);
    RECT around = area;
    if (overOwner)
        GetWindowRect(owner, &around);
    SetWindowPos(m_window, nullptr,
                 Place((around.left + around.right) / 2, own.right - own.left, area.left, area.right),
                 Place((around.top + around.bottom) / 2, own.bottom - own.top, area.top, area.bottom), 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

HINSTANCE CWindowBase::GetModuleInstance() {
    return reinterpret_cast<HINSTANCE>(&__ImageBase);
}

bool CWindowBase::Dispatch(const WindowMessage& message, LRESULT& result) noexcept {
    // An exception cannot unwind through the system's frames that called the procedure.
    try {
        result = 0;
        return ProcessWindowMessage(message, result);
    } catch (...) {
        OnHandlerThrew();
        return false;
    }
}

bool CSubclassedWindow::SubclassWindow(HWND window) {
    if (m_window || !IsWindow(window) || !SetWindowSubclass(window, Procedure, reinterpret_cast<UINT_PTR>(this), 0))
        return false;
    m_window = window;
    return true;
}

void CSubclassedWindow::UnsubclassWindow() {
    if (const HWND window = std::exchange(m_window, nullptr))
        RemoveWindowSubclass(window, Procedure, reinterpret_cast<UINT_PTR>(this));
}

LRESULT CALLBACK CSubclassedWindow::Procedure(HWND window, UINT id, WPARAM wParam, LPARAM lParam, UINT_PTR self,
                                              DWORD_PTR) noexcept {
    auto* object = reinterpret_cast<CSubclassedWindow*>(self);
    LRESULT result = 0;
    if (!object->Dispatch({id, wParam, lParam}, result))
        result = DefSubclassProc(window, id, wParam, lParam);
    if (id == WM_NCDESTROY) {
        object->UnsubclassWindow();
        object->OnFinalMessage();
    }
    return result;
}
