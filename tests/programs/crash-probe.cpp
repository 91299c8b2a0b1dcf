// Fails in the way that its first argument names, and prints what the user saw and what became of the failure.
// usage: crash-probe FAILURE no|yes|yes-no-ticket|early-enter|late-enter, with PROBE_TEMP and PROBE_PROXY set
// As the web browser that the shell starts: crash-probe URL
#include <windows.h>

#include <tlhelp32.h>

#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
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
#include "tests/support/scarce-address-space.h"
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

// Holds the first question open until the other report shows, in the debug log, that it waits for this one, or until
// the other thread's question opens beside it, or its thread ends without one.
class PatientWitness : public Witness {
public:
    PatientWitness(HANDLE otherThread) : Witness(IDCANCEL), m_otherThread(otherThread) {}

    static inline HANDLE s_secondQuestion = CreateEventW(nullptr, TRUE, FALSE, nullptr);

private:
    void OnAnswered(const Dialog& dialog) override {
        Witness::OnAnswered(dialog);
        if (!dialog.title.starts_with(L"Reporting a crash"))
            return;
        if (InterlockedIncrement(&s_questions) > 1) {
            if (s_holding)
                puts("user: sees two questions at once");
            SetEvent(s_secondQuestion);
            return;
        }
        s_holding = true;
        if (WaitForTheOther())
            puts("user: the other report waits");
        s_holding = false;
    }

    bool WaitForTheOther() const {
        wchar_t folder[MAX_PATH];
        GetTempPathW(MAX_PATH, folder);
        const HANDLE change = FindFirstChangeNotificationW(
            folder, FALSE, FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_SIZE | FILE_NOTIFY_CHANGE_LAST_WRITE);
        const HANDLE ends[] = {change, s_secondQuestion, m_otherThread};
        for (;;) {
            std::ifstream log(std::filesystem::path(folder) / L"_tw.log", std::ios::binary);
            const std::string text(std::istreambuf_iterator<char>(log), {});
            if (text.find("Waits for the report of another thread") != std::string::npos)
                return true;
            if (WaitForMultipleObjects(std::size(ends), ends, FALSE, INFINITE) != WAIT_OBJECT_0)
                return false;
            FindNextChangeNotification(change);
        }
    }

    static inline volatile LONG s_questions = 0;
    static inline volatile bool s_holding = false;
    const HANDLE m_otherThread;
};

// Two faults at once, each on a thread of its own with a user who answers No. Both read an address that no page holds.
// The first question stays open until the other fault has come.
void FaultOnTwoThreads() {
    static Browser s_browser;
    static HANDLE s_threads[2];
    const auto fault = [](void* address) WINAPI -> DWORD {
        const bool first = address == reinterpret_cast<void*>(0x10);
        const PatientWitness user(s_threads[first ? 1 : 0]);
        std::vector<Argument> command = {static_cast<const wchar_t*>(address)};
        return RunGuarded(HostHandler,
                          [&] { s_browser.tw(static_cast<int>(command.size()), command.data(), nullptr); });
    };
    s_browser.Send({L"IsDebug"});  // the first command fills the table of commands, which is not for two threads
    const CKelHandle threads[] = {
        CKelHandle(CreateThread(nullptr, 0, fault, reinterpret_cast<void*>(0x10), CREATE_SUSPENDED, nullptr)),
        CKelHandle(CreateThread(nullptr, 0, fault, reinterpret_cast<void*>(0x20), CREATE_SUSPENDED, nullptr)),
    };
    for (int index = 0; index < 2; ++index)
        s_threads[index] = threads[index];
    for (const CKelHandle& thread : threads)
        ResumeThread(thread);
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

// The DLL drops a field list that its memory cannot hold, and goes on. The assertion after it is no shortage.
void AssertAfterShortage() {
    Browser browser;
    const std::wstring list =
        L"{\"fields\": [{\"sTagName\": \"input\", \"sValue\": \"" + std::wstring(8 << 20, L'x') + L"\"}]}";
    browser.Send({L"Initialize", false});
    browser.Send({L"AddBrowser", L"tab", browser.Script(L"tab")});
    browser.Send({L"AddFrame", L"tab", L"top", true, L"http://top/", L"complete",
                  browser.Script(L"top", {{L"GetInputElements", list}})});
    std::vector<Argument> fill = {L"OnMessage", L"tab", L"", L"command", L"FillForms", L""};
    std::vector<Argument> unknown = {L"no such command"};
    {
        // Room for the DLL's copy of the list, but not for the reader's besides.
        const ScarceAddressSpace scarce(list.size() * sizeof(wchar_t) * 2);
        SetLastError(0);
        browser.tw(static_cast<int>(fill.size()), fill.data(), nullptr);
    }
    printf("tw: %d\n", browser.tw(static_cast<int>(unknown.size()), unknown.data(), nullptr));
}

// The host handles the fault and goes on, with the last error that it had before the call.
void FaultBesideHostsLastError() {
    Browser browser;
    std::vector<Argument> command = {reinterpret_cast<const wchar_t*>(0x10)};
    RunGuarded(HostHandler, [&] {
        SetLastError(ERROR_INVALID_HANDLE);
        browser.tw(static_cast<int>(command.size()), command.data(), nullptr);
    });
    printf("host: last error %lu\n", GetLastError());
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
    {"after-shortage", AssertAfterShortage},
    {"host-last-error", FaultBesideHostsLastError},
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
    {"stale-no-memory",
     [] { Declined(SEHExceptionFilter, [] { SetLastError(ERROR_NOT_ENOUGH_MEMORY), WriteThroughNull(); }); }},
    {"no-memory",
     [] {
         // Wine opens a thread's connection to the display with its first window, in the same address space.
         DestroyWindow(OpenFocusedWindow());
         Declined(SEHExceptionFilter, [] {
             const ScarceAddressSpace scarce(256 << 10);
             SetLastError(ERROR_NOT_ENOUGH_MEMORY), WriteThroughNull();
         });
     }},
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
