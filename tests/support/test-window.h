// A window of an existing class that lives for a scope.
#pragma once

#include <windows.h>

class TestWindow {
public:
    explicit TestWindow(DWORD style = WS_POPUP, HWND parent = nullptr, const wchar_t* className = L"Static",
                        const wchar_t* text = L"")
        : m_window(CreateWindowExW(0, className, text, style, 0, 0, 300, 40, parent, nullptr, nullptr, nullptr)) {}
    TestWindow(const TestWindow&) = delete;
    TestWindow& operator=(const TestWindow&) = delete;
    ~TestWindow() { DestroyWindow(m_window); }

    HWND Get() const { return m_window; }
    operator HWND() const { return m_window; }

private:
    HWND m_window;
};
