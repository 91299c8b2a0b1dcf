// Finds windows by their class.
#include "windows/KelWin.h"

#include "portable/text/kel-string-util.h"
#include "portable/trace/kel-assert.h"

namespace {

// Finds a window among the children of a parent, or among the top-level windows, by its class
// name. KelFindWindow chooses between an exact search that skips hidden windows and a prefix
// search that ignores visibility. The prefix search reads each name through KelGetWindowClassName.
constexpr char kStem[] = "KelWin";
enum Site { kClassNameTooLong = 214 };

constexpr int kClassNameRoom = 2047;

HWND FindVisible(const KelWindowSearch& search) {
    HWND window = search.startAfter;
    do {
        window = FindWindowExW(search.parent, window, search.className, nullptr);
    } while (window && !IsWindowVisible(window));
    return window;
}

HWND FindByPrefix(const KelWindowSearch& search) {
    HWND window = search.startAfter;
    if (!window)
        window = GetWindow(search.parent ? search.parent : GetDesktopWindow(), GW_CHILD);
    while (window && !KelStartsWith(KelGetWindowClassName(window), search.className))
        window = GetWindow(window, GW_HWNDNEXT);
    return window;
}

}  // namespace

bool KelIsWindowClass(HWND window, const wchar_t* className) {
    const CKelString name = KelGetWindowClassName(window);
    // An empty name means that the class could not be read, so a dead window matches nothing.
    return !name.IsEmpty() && name == className;
}

CKelString KelGetWindowClassName(HWND window) {
    wchar_t name[kClassNameRoom + 1];
    const int length = GetClassNameW(window, name, kClassNameRoom);
    if (length <= 0)
        return {};
    // The room includes the terminator, so a name has at most 2046 characters. That length may
    // mean a cut name; it is reported, and the name still returned.
    KelExpect(length < kClassNameRoom - 1, kStem, kClassNameTooLong);
    return {name, length};
}

HWND KelFindWindow(KelWindowSearch search) {
    return search.prefixMode ? FindByPrefix(search) : FindVisible(search);
}
