// Finds windows by their class.
#pragma once

#include <windows.h>

#include "portable/text/kel-string.h"

// Case counts.
bool KelIsWindowClass(HWND window, const wchar_t* className);
// Empty for a window that does not exist.
CKelString KelGetWindowClassName(HWND window);

struct KelWindowSearch {
    const wchar_t* className = nullptr;
    bool prefixMode = false;
    HWND parent = nullptr;  // null: the desktop
    HWND startAfter = nullptr;
};

// The first visible window of the class after `startAfter`, or null. In prefix mode, the first window from
// `startAfter` itself on, visible or not, whose class name begins with the text.
HWND KelFindWindow(KelWindowSearch search);
