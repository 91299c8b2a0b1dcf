// A hook sees each message that the thread takes, in the dialog's own loop or in one that the host runs inside it.
#include "strings/crash/TwEarlyInput.h"

#include "portable/base/kel-tls.h"

namespace {

bool IsInput(UINT id) {
    return (id >= WM_KEYFIRST && id <= WM_KEYLAST) || (id >= WM_MOUSEFIRST && id <= WM_MOUSELAST);
}

bool IsKeyDown(UINT id) {
    return id == WM_KEYDOWN || id == WM_SYSKEYDOWN;
}

bool IsKeyUp(UINT id) {
    return id == WM_KEYUP || id == WM_SYSKEYUP;
}

bool IsDown(int key) {
    return GetAsyncKeyState(key) < 0;
}

// The tick count wraps around.
bool IsLater(DWORD time, DWORD than) {
    return static_cast<LONG>(time - than) > 0;
}

}  // namespace

bool CTwEarlyInputFilter::Start(HWND dialog) {
    m_dialog = dialog;
    m_shownAt.reset();
    for (size_t key = 0; key < kKeyCount; ++key)
        m_heldKeys[key] = IsDown(static_cast<int>(key));
    g_kelTls.SetSlot(KelTlsSlot::EarlyInputFilter, this);
    if (g_kelTls.GetSlot(KelTlsSlot::EarlyInputFilter) == this)
        m_hook.Attach(SetWindowsHookExW(WH_GETMESSAGE, OnMessageTaken, nullptr, GetCurrentThreadId()));
    return m_hook != nullptr;
}

void CTwEarlyInputFilter::NotePaint() {
    if (!m_shownAt && IsWindowVisible(m_dialog))
        m_shownAt = GetTickCount();
}

void CTwEarlyInputFilter::Stop() {
    m_hook.Free();
    if (g_kelTls.GetSlot(KelTlsSlot::EarlyInputFilter) == this)
        g_kelTls.SetSlot(KelTlsSlot::EarlyInputFilter, nullptr);
}

LRESULT CALLBACK CTwEarlyInputFilter::OnMessageTaken(int code, WPARAM removal, LPARAM message) noexcept {
    auto* filter = static_cast<CTwEarlyInputFilter*>(g_kelTls.GetSlot(KelTlsSlot::EarlyInputFilter));
    auto* taken = reinterpret_cast<MSG*>(message);
    if (code == HC_ACTION && filter && filter->IsEarly(*taken))
        taken->message = WM_NULL;
    return CallNextHookEx(nullptr, code, removal, message);
}

bool CTwEarlyInputFilter::IsEarly(const MSG& message) {
    if (!IsInput(message.message))
        return false;
    const bool early = !m_shownAt || !IsLater(message.time, *m_shownAt);
    const bool held = IsHeldFromBefore(message, early);
    return GetAncestor(message.hwnd, GA_ROOT) == m_dialog && (early || held);
}

// Not every system marks the repeats of a key, so the filter follows the keys that it sees go down and up.
bool CTwEarlyInputFilter::IsHeldFromBefore(const MSG& message, bool early) {
    if (message.wParam >= kKeyCount || (!IsKeyDown(message.message) && !IsKeyUp(message.message)))
        return false;
    const bool held =
        m_heldKeys[message.wParam] || (IsKeyDown(message.message) && (HIWORD(message.lParam) & KF_REPEAT));
    m_heldKeys[message.wParam] = IsKeyDown(message.message) && (held || early);
    return held;
}
