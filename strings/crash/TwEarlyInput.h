// Keeps from a dialog the keys and clicks that were meant for whatever was on the screen before it.
#pragma once

#include <windows.h>

#include <bitset>
#include <optional>

#include "portable/base/kel-base.h"

// Drops the input that was made before the dialog was first painted whole, and the repeats of a key that is held down.
// Commands that are sent or posted to the dialog pass. One at a time on a thread.
class CTwEarlyInputFilter {
public:
    CTwEarlyInputFilter() = default;
    CTwEarlyInputFilter(const CTwEarlyInputFilter&) = delete;
    CTwEarlyInputFilter& operator=(const CTwEarlyInputFilter&) = delete;
    ~CTwEarlyInputFilter() { Stop(); }

    // For the dialog's WM_INITDIALOG.
    [[nodiscard]] bool Start(HWND dialog);
    // After each painting of the dialog with its controls.
    void NotePaint();
    void Stop();

private:
    static constexpr size_t kKeyCount = 256;

    static LRESULT CALLBACK OnMessageTaken(int code, WPARAM removal, LPARAM message) noexcept;
    bool IsEarly(const MSG& message);
    bool IsHeldFromBefore(const MSG& message, bool early);

    HWND m_dialog = nullptr;
    CKelHolder<HHOOK, UnhookWindowsHookEx> m_hook;
    std::optional<DWORD> m_shownAt;
    // Keys that went down before the question was shown, until they come up.
    std::bitset<kKeyCount> m_heldKeys;
};
