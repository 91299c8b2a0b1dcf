// Replaces a root of the registry with an empty one, for this process and this scope only.
#pragma once

#include <windows.h>

#include <string>

class ScratchRegistry {
public:
    explicit ScratchRegistry(HKEY root = HKEY_CURRENT_USER);
    ~ScratchRegistry();
    ScratchRegistry(const ScratchRegistry&) = delete;
    ScratchRegistry& operator=(const ScratchRegistry&) = delete;

    // Each creates the key when it is missing.
    void Set(const wchar_t* key, const wchar_t* name, DWORD type, const void* data, size_t size) const;
    void SetString(const wchar_t* key, const wchar_t* name, const std::wstring& text) const;
    void SetDword(const wchar_t* key, const wchar_t* name, DWORD number) const;

private:
    HKEY m_root;
    HKEY m_scratch = nullptr;
    std::wstring m_name;
};
