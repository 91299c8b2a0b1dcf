// The scratch roots are keys under HKEY_CURRENT_USER that other processes never look at.
#include "tests/support/scratch-registry.h"

#include <stdexcept>

namespace {

void Check(LSTATUS status) {
    if (status != ERROR_SUCCESS)
        throw std::runtime_error("registry error " + std::to_string(status));
}

// Opened once, before any root is replaced.
HKEY ScratchParent() {
    static HKEY parent = nullptr;
    if (!parent)
        Check(RegCreateKeyW(HKEY_CURRENT_USER, L"Software\\Tarnwick tests", &parent));
    return parent;
}

}  // namespace

ScratchRegistry::ScratchRegistry(HKEY root) : m_root(root) {
    static int count = 0;
    m_name = std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(++count);
    RegDeleteTreeW(ScratchParent(), m_name.c_str());
    Check(RegCreateKeyW(ScratchParent(), m_name.c_str(), &m_scratch));
    Check(RegOverridePredefKey(root, m_scratch));
}

ScratchRegistry::~ScratchRegistry() {
    RegOverridePredefKey(m_root, nullptr);
    RegCloseKey(m_scratch);
    RegDeleteTreeW(ScratchParent(), m_name.c_str());
}

void ScratchRegistry::Set(const wchar_t* key, const wchar_t* name, DWORD type, const void* data, size_t size) const {
    Check(RegSetKeyValueW(m_scratch, key, name, type, data, size));
}

void ScratchRegistry::SetString(const wchar_t* key, const wchar_t* name, const std::wstring& text) const {
    Set(key, name, REG_SZ, text.c_str(), (text.size() + 1) * sizeof(wchar_t));
}

void ScratchRegistry::SetDword(const wchar_t* key, const wchar_t* name, DWORD number) const {
    Set(key, name, REG_DWORD, &number, sizeof(number));
}
