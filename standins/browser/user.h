// The person in front of the browser, who answers every dialog that opens on this thread.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

// One at a time on a thread.
class User {
public:
    struct Dialog {
        std::wstring title;
        std::wstring text;  // of its labels
    };

    // A question gets `answer`, IDOK or IDCANCEL, with its check box set to `tick`. A notice is dismissed.
    explicit User(int answer, bool tick = true);
    User(const User&) = delete;
    virtual ~User();

    // Those that had a button.
    std::vector<Dialog> answered;

private:
    virtual void OnAnswered(const Dialog&) {}

    static LRESULT CALLBACK AfterMessage(int code, WPARAM wParam, LPARAM lParam);
    void Answer(HWND dialog);

    const int m_answer;
    const bool m_tick;
    const HHOOK m_hook;
};
