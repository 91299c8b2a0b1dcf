// A hook sees each message that the thread takes, in the dialog's own loop or in one that the host runs inside it.
#include "strings/crash/TwEarlyInput.h"

#include "portable/base/kel-tls.h"

namespace {

bool IsInput(UINT id) {
    return (id >= WM_KEYFIRST && id <= WM_KEYLAST) || (id >= WM_MOUSEFIRST && id <= WM_MOUSELAST);
}

bool IsKeyRepeat(const MSG& message) {
    return (message.message == WM_KEYDOWN || message.message == WM_SYSKEYDOWN) && (HIWORD(message.lParam) & KF_REPEAT);
}

// The tick count wraps around.
bool IsLater(DWORD time, DWORD than) {
    return static_cast<LONG>(time - than) > 0;
}

}  // namespace

bool CTwEarlyInputFilter::Start(HWND dialog) {
    m_dialog = dialog;
    m_shownAt.reset();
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
}

LRESULT CALLBACK CTwEarlyInputFilter::OnMessageTaken(int code, WPARAM removal, LPARAM message) noexcept {
    const auto* filter = static_cast<const CTwEarlyInputFilter*>(g_kelTls.GetSlot(KelTlsSlot::EarlyInputFilter));
    auto* taken = reinterpret_cast<MSG*>(message);
    if (code == HC_ACTION && filter->IsEarly(*taken))
        taken->message = WM_NULL;
    return CallNextHookEx(nullptr, code, removal, message);
}

bool CTwEarlyInputFilter::IsEarly(const MSG& message) const {
    if (!IsInput(message.message) || GetAncestor(message.hwnd, GA_ROOT) != m_dialog)
        return false;
    return !m_shownAt || !IsLater(message.time, *m_shownAt) || IsKeyRepeat(message);
}
