// Objects that receive a window's messages. They register no window class, and an object takes its procedure off the
// window when it is destroyed, so nothing points into the module once its objects are gone.
#pragma once

#include <windows.h>

struct WindowMessage {
    UINT id;
    WPARAM wParam;
    LPARAM lParam;
};

// An object is used on its window's thread, and must not be destroyed by one of its own handlers.
class CWindowBase {
public:
    CWindowBase() = default;
    CWindowBase(const CWindowBase&) = delete;
    CWindowBase& operator=(const CWindowBase&) = delete;
    virtual ~CWindowBase() = default;

    // Null while there is no window.
    HWND GetHandle() const { return m_window; }

    // Over its owner where that is on show, else in the work area; always inside the work area.
    void CenterWindow() const;

    // The module that this code is linked into.
    static HINSTANCE GetModuleInstance();

protected:
    // True when the message was handled; `result` starts as 0. A message whose handler throws counts as not handled.
    virtual bool ProcessWindowMessage(const WindowMessage& message, LRESULT& result) = 0;
    virtual void OnHandlerThrew() noexcept {}
    // The window has gone.
    virtual void OnFinalMessage() noexcept {}

    bool Dispatch(const WindowMessage& message, LRESULT& result) noexcept;

    HWND m_window = nullptr;
};

// Sees the messages of an existing window before the window's own procedure does.
class CSubclassedWindow : public CWindowBase {
public:
    ~CSubclassedWindow() override { UnsubclassWindow(); }

    // Fails when the object has a window already.
    [[nodiscard]] bool SubclassWindow(HWND window);
    void UnsubclassWindow();

private:
    static LRESULT CALLBACK Procedure(HWND window, UINT id, WPARAM wParam, LPARAM lParam, UINT_PTR self,
                                      DWORD_PTR unused) noexcept;
};
