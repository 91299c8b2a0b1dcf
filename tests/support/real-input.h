// Keys and clicks through the system's input queue. They reach whichever window is in front, so a test that makes them
// runs alone.
#pragma once

#include <windows.h>

#include <functional>
#include <utility>

// A second call before ReleaseKey is the keyboard's repeat.
inline void HoldKey(BYTE key) {
    keybd_event(key, 0, 0, 0);
}

inline void ReleaseKey(BYTE key) {
    keybd_event(key, 0, KEYEVENTF_KEYUP, 0);
}

inline void TypeKey(BYTE key) {
    HoldKey(key);
    ReleaseKey(key);
}

// Just inside the window's top left corner. With an `age`, the button went down that many milliseconds ago, and it came
// up `heldFor` milliseconds later.
inline void Click(HWND window, DWORD age = 0, DWORD heldFor = 0) {
    constexpr int kInset = 5;
    RECT bounds;
    GetWindowRect(window, &bounds);
    SetCursorPos(bounds.left + kInset, bounds.top + kInset);
    const DWORD down = GetTickCount() - age;
    for (const auto& [change, time] :
         {std::pair<DWORD, DWORD>{MOUSEEVENTF_LEFTDOWN, down}, {MOUSEEVENTF_LEFTUP, down + heldFor}}) {
        INPUT input = {.type = INPUT_MOUSE, .mi = {0, 0, 0, change, time, 0}};
        SendInput(1, &input, sizeof(input));
    }
}

// Stands for the page that the user is typing into.
inline HWND OpenFocusedWindow() {
    const HWND window =
        CreateWindowW(L"Edit", L"", WS_POPUP | WS_VISIBLE, 0, 0, 200, 100, nullptr, nullptr, nullptr, nullptr);
    SetForegroundWindow(window);
    SetFocus(window);
    return window;
}

// Runs `action` once in the crash question's loop, when that has painted the question and taken all input so far.
// It replaces an action that has not run.
inline void WhenQuestionIsSeen(std::function<void(HWND question)> action) {
    static std::function<void(HWND)> s_action;
    static bool s_seen;
    static UINT_PTR s_timer;
    s_action = std::move(action);
    s_seen = false;
    // A timer comes only when nothing else waits, and the second one at a later tick than the painting.
    s_timer = SetTimer(nullptr, s_timer, 2 * USER_TIMER_MINIMUM, [](HWND, UINT, UINT_PTR timer, DWORD) WINAPI {
        const HWND question = FindWindowW(nullptr, L"Reporting a crash - Tarnwick");
        if (!std::exchange(s_seen, IsWindowVisible(question)))
            return;
        KillTimer(nullptr, timer);
        std::exchange(s_action, nullptr)(question);
    });
}
