// Fails in the way that its first argument names, and prints what the user saw and what became of the failure.
// usage: crash-probe FAILURE no|yes|yes-no-ticket|early-enter|late-enter, with PROBE_TEMP and PROBE_PROXY set
// As the web browser that the shell starts: crash-probe URL
#include <windows.h>

#include <tlhelp32.h>

#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>

#include "platform/seh-guard.h"
#include "portable/base/kel-base.h"
#include "portable/base/kel-osver.h"
#include "portable/base/kel-tls.h"
#include "portable/trace/kel-assert.h"
#include "portable/trace/kel-trace.h"
#include "standins/browser/browser.h"
#include "standins/browser/user.h"
#include "strings/TwLog.h"
#include "strings/crash/TwCrashHooks.h"
#include "tests/support/real-input.h"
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

void OverflowOnAnotherThread() {
    const auto overflow = [](void*) WINAPI -> DWORD {
        const Witness user(IDCANCEL);
        return RunGuarded(HostHandler, [] { Greet(Recurse); });
    };
    WaitForSingleObject(CreateThread(nullptr, 0, overflow, nullptr, 0, nullptr), INFINITE);
}

// Two faults at once, each on a thread of its own with a user who answers No. Both read an address that no page holds.
void FaultOnTwoThreads() {
    static Browser s_browser;
    const auto fault = [](void* address) WINAPI -> DWORD {
        const Witness user(IDCANCEL);
        std::vector<Argument> command = {static_cast<const wchar_t*>(address)};
        return RunGuarded(HostHandler,
                          [&] { s_browser.tw(static_cast<int>(command.size()), command.data(), nullptr); });
    };
    s_browser.Send({L"IsDebug"});  // the first command fills the table of commands, which is not for two threads
    const CKelHandle threads[] = {
        CKelHandle(CreateThread(nullptr, 0, fault, reinterpret_cast<void*>(0x10), 0, nullptr)),
        CKelHandle(CreateThread(nullptr, 0, fault, reinterpret_cast<void*>(0x20), 0, nullptr)),
    };
    for (const CKelHandle& thread : threads)
        WaitForSingleObject(thread, INFINITE);
}

// Each at the same depth of the stack, and inside two guards of the DLL.
void FaultInTurn() {
    static void (*s_fault)();
    static Browser s_browser;
    static constexpr auto kGreet = [](TwJsFunction script) {
        return s_browser.Send({L"Hi", script, kProductVersionText}).succeeded;
    };
    void (*const faults[])() = {
        [] { asm volatile("movl $0, 0"); },
        [] { asm volatile("nop; movl $0, 0"); },
        [] { asm volatile("ud2"); },
    };
    for (const auto fault : faults) {
        s_fault = fault;
        RunGuarded(HostHandler, [] {
            kGreet([](int, Value*, Value*) { return kGreet([](int, Value*, Value*) { return s_fault(), true; }); });
        });
    }
}

// The log can still be written, but not read.
void FaultWithLogHeld() {
    wchar_t folder[MAX_PATH];
    GetTempPathW(MAX_PATH, folder);
    const CKelHandle log(CreateFileW(CKelString(folder) + L"_tw.log", GENERIC_WRITE, FILE_SHARE_WRITE, nullptr,
                                     OPEN_ALWAYS, 0, nullptr));
    SendToBridge({reinterpret_cast<const wchar_t*>(0x10)});
}

// The shared runtime holds a reference to itself, and stays.
void AssertBesideSharedRuntime() {
    const HMODULE runtime = LoadLibraryW(L"libgcc_s_dw2-1.dll");
    SendToBridge({L"no such command"});
    printf("loaded: %d, then %d\n", runtime != nullptr, GetModuleHandleW(L"tw-firefox.dll") != nullptr);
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
    {"stack-overflow-on-thread", OverflowOnAnotherThread},
    {"three-faults", FaultInTurn},
    {"two-threads", FaultOnTwoThreads},
    {"log-held", FaultWithLogHeld},
    {"shared-runtime", AssertBesideSharedRuntime},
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

// The user presses Enter before the failure. Once the question is there, they press it again or answer No.
void TypeAhead(bool again) {
    OpenFocusedWindow();
    TypeKey(VK_RETURN);
    WhenQuestionIsSeen([again](HWND question) {
        puts("user: sees the question");
        if (again)
            TypeKey(VK_RETURN);
        else
            PostMessageW(question, WM_COMMAND, IDCANCEL, 0);
    });
}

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
    std::optional<Witness> user;
    if (answer.ends_with("-enter"))
        TypeAhead(answer == "late-enter");
    else
        user.emplace(answer == "no" ? IDCANCEL : IDOK, answer != "yes-no-ticket");
    RunGuarded(HostHandler, kFailures.at(argv[1]));
    WaitForChildren();
}
