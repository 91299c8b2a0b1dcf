// Opens files through the shell.
#include "windows/KelFile.h"

#include <shellapi.h>

#include "portable/base/kel-base.h"
#include "portable/text/kel-char.h"
#include "portable/text/kel-string-util.h"
#include "portable/trace/kel-log-file.h"

namespace {

// Runs a file or a shell verb through ShellExecuteExW and can wait for the process it starts.
// KelShellEx builds the request, turns both kinds of shell failure into an error text, and hands
// the wait to WaitForProcess. That wait either blocks the thread or alternates with
// KelPumpMessages, which keeps the thread's windows responding.
constexpr DWORD kNoExitCode = 0xFFFFFFFF;
constexpr UINT_PTR kHighestShellError = 32;

// The mask as every supported Windows knows it; later headers add bits to QS_ALLINPUT.
constexpr DWORD kAnyInput = 0x4FF;

ULONG MaskFor(const wchar_t* verb, bool wait) {
    // NOASYNC makes the call finish its work before it returns, which a thread without a message
    // loop needs. NO_UI leaves reporting to the caller's error text.
    ULONG mask = SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
    if (wait)
        mask |= SEE_MASK_NOCLOSEPROCESS;
    // The property sheet comes from a shortcut menu handler, which the shell reaches only with
    // this flag.
    if (CKelString(verb).CompareNoCase(L"properties") == 0)
        mask |= SEE_MASK_INVOKEIDLIST;
    return mask;
}

void WaitForProcess(HANDLE process, bool pump) {
    if (!pump) {
        WaitForSingleObject(process, INFINITE);
        return;
    }
    DWORD woken = 0;
    do {
        // WAIT_OBJECT_0 is the process ending and WAIT_OBJECT_0 + 1 is new input, so the loop goes
        // on only for input.
        woken = MsgWaitForMultipleObjects(1, &process, FALSE, INFINITE, kAnyInput);
        KelPumpMessages();
    } while (woken == WAIT_OBJECT_0 + 1);
}

}  // namespace

bool KelShellEx(const wchar_t* file, const wchar_t* verb, const wchar_t* parameters, bool wait, HWND owner,
                DWORD* exitCode, CKelString& error, bool pump) {
    g_kelLog.Printf(L"KelShellEx: szFile='%s' szVerb='%s' szParameters='%s' bWait=%d\n", KelOrEmpty(file),
                    KelOrEmpty(verb), KelOrEmpty(parameters), wait);
    if (exitCode)
        *exitCode = kNoExitCode;

    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = MaskFor(verb, wait);
    info.hwnd = owner;
    info.lpVerb = verb;
    info.lpFile = file;
    info.lpParameters = parameters;
    info.nShow = SW_SHOWNORMAL;
    if (!ShellExecuteExW(&info))
        return KelFail(error, KelGetLastErrorText());

    // The shell leaves closing this handle to its caller; the holder does so on each return below.
    const CKelHandle process(info.hProcess);
    const auto instance = reinterpret_cast<UINT_PTR>(info.hInstApp);
    if (instance <= kHighestShellError)
        return KelFail(error, KelFormat(L"KelShellEx bad instance: %x", instance));
    // Success may come without a process, as when a running program takes the document; the exit
    // code then stays kNoExitCode.
    if (wait && process) {
        WaitForProcess(process, pump);
        if (exitCode)
            GetExitCodeProcess(process, exitCode);
    }
    return true;
}

bool KelShellExecuteVerb(const wchar_t* file, const wchar_t* verb, CKelString& error) {
    return KelShellEx(file, verb, nullptr, false, nullptr, nullptr, error, false);
}

bool KelPumpMessages() {
    MSG message;
    // Looking without removing leaves WM_QUIT for the outer message loop, and shows which window
    // the message is for before the Unicode or ANSI calls are chosen.
    while (PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE)) {
        if (message.message == WM_QUIT)
            return false;
        const bool unicode = IsWindowUnicode(message.hwnd);
        if (!(unicode ? PeekMessageW : PeekMessageA)(&message, nullptr, 0, 0, PM_REMOVE))
            break;
        TranslateMessage(&message);
        (unicode ? DispatchMessageW : DispatchMessageA)(&message);
    }
    return true;
}
