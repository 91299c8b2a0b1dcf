// Fails in the way that its first argument names, and prints what the user saw and what became of the failure.
// usage: crash-probe FAILURE no|yes|yes-no-ticket, with PROBE_TEMP and PROBE_PROXY set
// As the web browser that the shell starts: crash-probe URL
#include <windows.h>

#include <tlhelp32.h>

#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <map>

#include "platform/seh-guard.h"
#include "portable/base/kel-osver.h"
#include "portable/base/kel-tls.h"
#include "portable/trace/kel-assert.h"
#include "portable/trace/kel-trace.h"
#include "standins/browser/browser.h"
#include "standins/browser/user.h"
#include "strings/TwLog.h"
#include "strings/crash/TwCrashHooks.h"
#include "tests/support/scratch-registry.h"
#include "tw-settings.h"

// Not local to this file, or the compiler would know the one override and call that.
struct Abstract {
    Abstract() { Call(this); }
    [[gnu::noipa]] static void Call(Abstract* self) { self->Pure(); }
    virtual void Pure() = 0;
};

namespace {

// Dialogs are printed at once, since some failures end the process.
class Witness : public User {
public:
    using User::User;
    void OnAnswered(const Dialog& dialog) override {
        std::wstring text = dialog.text.substr(0, dialog.text.find_first_of(L"\r\n"));
        printf("dialog: %ls: %ls\n", dialog.title.c_str(), text.c_str());
    }
};

volatile bool g_forever = true;

bool Recurse(int depth, Value* argv, Value* result) {
    volatile char frame[256] = {};
    return g_forever && Recurse(depth + frame[0], argv, result) && frame[1];
}

void WriteThroughNull() {
    volatile int* volatile nowhere = nullptr;
    *nowhere = 1;
}

int HostHandler(unsigned code, EXCEPTION_POINTERS*) {
    printf("host: handles %08X\n", code);
    return EXCEPTION_EXECUTE_HANDLER;
}

// In the built DLL, through its export.
void SendToBridge(std::vector<Argument> command) {
    Browser browser;
    printf("tw: %d\n", browser.tw(static_cast<int>(command.size()), command.data(), nullptr));
}

void Greet(TwJsFunction script) {
    SendToBridge({L"Hi", script, kProductVersionText});
}

// What no command can provoke happens in this program's own copy of the reporter.
void StartReporter() {
    TwInitCrashHandling(true);
    KelInitModulePaths(GetModuleHandleW(nullptr));
}

struct Concrete : Abstract {
    void Pure() override {}
};

void Declined(SehFilter filter, void (*failure)()) {
    StartReporter();
    RunGuarded(filter, failure);
}

// The debug log is opened first, or it would fall back to a folder that all tests share.
void WithTempFolder(const wchar_t* folder) {
    TwOpenDebugLog(nullptr);
    SetEnvironmentVariableW(L"TMP", folder);
    Declined(SEHExceptionFilter, WriteThroughNull);
}

LRESULT CALLBACK FailInsideDialog(int code, WPARAM wParam, LPARAM lParam) {
    if (reinterpret_cast<const CWPSTRUCT*>(lParam)->message == WM_INITDIALOG) {
        try {
            KelRequire(false, "inner", 2);
        } catch (CKelAssertException*) {
            puts("inner assertion thrown");
        }
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

const std::map<std::string, void (*)()> kFailures = {
    {"access-violation", [] { SendToBridge({reinterpret_cast<const wchar_t*>(0x10)}); }},
    {"assertion", [] { SendToBridge({L"no such command"}); }},
    {"stack-overflow", [] { Greet(Recurse); }},
    {"after-unload", [] { Browser().Unload(), WriteThroughNull(); }},
    {"pure-call", [] { StartReporter(), Concrete(); }},
    {"terminate", [] { StartReporter(), std::terminate(); }},
    {"bad-parameter", [] { StartReporter(), printf("result: %d\n", KelWcsFTime(nullptr, 1, L"", nullptr)); }},
    {"breakpoint", [] { Declined(SEHExceptionFilter, [] { DebugBreak(); }); }},
    {"translated",
     [] {
         Declined([](unsigned, EXCEPTION_POINTERS*) { return 0; }, [] { RaiseException(0xE0000001, 0, 0, nullptr); });
     }},
    {"switched-off",
     [] {
         g_kelTls.SetSlot(KelTlsSlot::CrashReportingDisabled, &g_kelTls),
             Declined(SEHExceptionFilter, WriteThroughNull);
     }},
    {"no-memory",
     [] { Declined(SEHExceptionFilter, [] { SetLastError(ERROR_NOT_ENOUGH_MEMORY), WriteThroughNull(); }); }},
    {"culprit", [] { LoadLibraryW(L"GDIWXP.DLL"), Declined(SEHExceptionFilter, WriteThroughNull); }},
    {"no-folder", [] { WithTempFolder(L"C:\\no such folder"); }},
    {"nested",
     [] {
         SetWindowsHookExW(WH_CALLWNDPROC, FailInsideDialog, nullptr, GetCurrentThreadId()),
             Declined(SEHExceptionFilter, WriteThroughNull);
     }},
};

void WaitForChildren() {
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    PROCESSENTRY32W process = {};
    process.dwSize = sizeof(process);
    for (BOOL more = Process32FirstW(snapshot, &process); more; more = Process32NextW(snapshot, &process)) {
        if (process.th32ParentProcessID == GetCurrentProcessId() && process.szExeFile == std::wstring(g_strExeName))
            WaitForSingleObject(OpenProcess(SYNCHRONIZE, FALSE, process.th32ProcessID), INFINITE);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2) {
        std::ofstream(std::filesystem::temp_directory_path() / "opened.txt") << argv[1];
        return 0;
    }
    setvbuf(stdout, nullptr, _IONBF, 0);
    KelInitModulePaths(nullptr);
    SetEnvironmentVariableW(L"TMP", _wgetenv(L"PROBE_TEMP"));

    const ScratchRegistry settings;
    constexpr wchar_t kInternetSettings[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";
    settings.SetString(kInternetSettings, L"ProxyServer", _wgetenv(L"PROBE_PROXY"));
    settings.SetDword(kInternetSettings, L"ProxyEnable", 1);
    const ScratchRegistry classes(HKEY_CLASSES_ROOT);
    classes.SetString(L"https\\shell\\open\\command", L"", L'"' + std::wstring(g_strExePath) + L"\" \"%1\"");

    const std::string answer = argv[2];
    const Witness user(answer == "no" ? IDCANCEL : IDOK, answer != "yes-no-ticket");
    RunGuarded(HostHandler, kFailures.at(argv[1]));
    WaitForChildren();
}
