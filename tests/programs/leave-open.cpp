// Ends with the DLL in use: the engine is loaded and "Uninitialize" never came, as when the browser quits without the
// add-on.
// Windows then detaches the engine, which came later, before the DLL. Wine takes them the other way round, so the
// program detaches them itself, in Windows' order, and ends before the loader can do it again.
#include <windows.h>

#include "standins/browser/browser.h"

namespace {

// As the loader tells a module that the process is ending.
void DetachAtExit(const wchar_t* name) {
    const auto module = reinterpret_cast<BYTE*>(GetModuleHandleW(name));
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(module);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(module + dos->e_lfanew);
    const auto entry =
        reinterpret_cast<BOOL(WINAPI*)(HINSTANCE, DWORD, void*)>(module + nt->OptionalHeader.AddressOfEntryPoint);
    entry(reinterpret_cast<HINSTANCE>(module), DLL_PROCESS_DETACH, reinterpret_cast<void*>(1));
}

}  // namespace

int main() {
    Browser browser;
    browser.Send({L"Initialize", false});
    browser.Send({L"AddBrowser", L"tab", browser.Script(L"tab")});
    browser.Send({L"AddFrame", L"tab", L"top", true, L"http://top/", L"complete", browser.Script(L"top")});
    browser.Send({L"RemoveBrowser", L"tab"});
    DetachAtExit(L"Tarnwick.dll");
    DetachAtExit(L"tw-firefox.dll");
    TerminateProcess(GetCurrentProcess(), 0);
}
