// Ends with the DLL in use: a tab is open and "Uninitialize" never came, as when the browser quits without the add-on.
#include <windows.h>

#include "standins/browser/browser.h"

int main() {
    Browser browser;
    browser.Send({L"Initialize", false});
    browser.Send({L"AddBrowser", L"tab", browser.Script(L"tab")});
    browser.Send({L"AddFrame", L"tab", L"top", true, L"http://top/", L"complete", browser.Script(L"top")});
    ExitProcess(0);
}
