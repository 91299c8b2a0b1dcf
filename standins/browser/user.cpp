// A hook sees each dialog as it opens, so nobody has to poll for it.
#include "standins/browser/user.h"

namespace {

// Each thread's own, since a thread's dialogs come to its hook alone.
thread_local User* t_user;

std::wstring TextOf(HWND window) {
    wchar_t text[1024];
    return {text, static_cast<size_t>(GetWindowTextW(window, text, std::size(text)))};
}

}  // namespace

User::User(int answer, bool tick)
    : m_answer(answer),
      m_tick(tick),
      m_hook(SetWindowsHookExW(WH_CALLWNDPROCRET, AfterMessage, nullptr, GetCurrentThreadId())) {
    t_user = this;
}

User::~User() {
    UnhookWindowsHookEx(m_hook);
}

LRESULT CALLBACK User::AfterMessage(int code, WPARAM wParam, LPARAM lParam) {
    const auto* message = reinterpret_cast<const CWPRETSTRUCT*>(lParam);
    if (code == HC_ACTION && message->message == WM_INITDIALOG && GetDlgItem(message->hwnd, IDOK))
        t_user->Answer(message->hwnd);
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

void User::Answer(HWND dialog) {
    std::wstring text;
    for (HWND label = nullptr; (label = FindWindowExW(dialog, label, L"Static", nullptr));) {
        if (IsWindowEnabled(label) && GetWindowTextLengthW(label) > 0)
            text += TextOf(label) + L"\n";
    }
    OnAnswered(answered.emplace_back(TextOf(dialog), text));

    bool isQuestion = false;
    for (HWND button = nullptr; (button = FindWindowExW(dialog, button, L"Button", nullptr));) {
        if ((GetWindowLongW(button, GWL_STYLE) & BS_TYPEMASK) == BS_AUTOCHECKBOX) {
            isQuestion = true;
            SendMessageW(button, BM_SETCHECK, m_tick ? BST_CHECKED : BST_UNCHECKED, 0);
        }
    }
    PostMessageW(dialog, WM_COMMAND, isQuestion ? m_answer : IDOK, 0);
}
