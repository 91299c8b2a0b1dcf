// Finds the programs and DLLs that are built beside the running test.
#pragma once

#include <windows.h>

#include <string>

inline std::wstring BuiltFile(const wchar_t* name) {
    wchar_t own[MAX_PATH];
    const std::wstring path(own, GetModuleFileNameW(nullptr, own, MAX_PATH));
    return path.substr(0, path.rfind(L'\\') + 1) + name;
}
