// Reads the registry.
#include "windows/SafeRegKey.h"

#include "portable/base/kel-result.h"
#include "portable/text/kel-char.h"
#include "portable/text/kel-string-util.h"

namespace {

constexpr char kStem[] = "SafeRegKey";
enum Site { kNullRoot = 58, kUnknownRoot = 71 };

const wchar_t* RootName(HKEY root) {
    const struct {
        HKEY key;
        const wchar_t* name;
    } roots[] = {
        {HKEY_CURRENT_USER, L"HKEY_CURRENT_USER"},
        {HKEY_LOCAL_MACHINE, L"HKEY_LOCAL_MACHINE"},
        {HKEY_CLASSES_ROOT, L"HKEY_CLASSES_ROOT"},
        {HKEY_USERS, L"HKEY_USERS"},
    };
    for (const auto& known : roots) {
        if (known.key == root)
            return known.name;
    }
    return nullptr;
}

// `size` is the room to offer in bytes, and becomes the size of the value.
LSTATUS QueryInto(HKEY key, const wchar_t* name, CKelString& text, DWORD& size) {
    wchar_t* buffer = text.GetBuffer(static_cast<int>(size / sizeof(wchar_t)));
    if (!buffer)
        return ERROR_OUTOFMEMORY;
    return RegQueryValueExW(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(buffer), &size);
}

}  // namespace

bool CSafeRegKey::Open(HKEY root, const wchar_t* subkey, CKelString& error, REGSAM access) {
    const wchar_t* rootName = RootName(root);
    if (!root)
        KelAssertReport(kStem, kNullRoot, 0, subkey, true);
    else
        KelRequire(rootName != nullptr, kStem, kUnknownRoot);

    HKEY key = nullptr;
    const LSTATUS status = rootName ? RegOpenKeyExW(root, subkey, 0, access, &key) : ERROR_INVALID_HANDLE;
    if (status != ERROR_SUCCESS) {
        return KelFail(error, KelFormat(L"Cannot open registry key '%s' in '%s': %s", KelOrEmpty(subkey),
                                        KelOrEmpty(rootName), KelGetErrorText(status).GetString()));
    }
    m_key.Attach(key);
    m_path = CKelString(rootName) + L'\\' + subkey;
    return true;
}

bool CSafeRegKey::ReadString(CKelString& result, const wchar_t* name, CKelString& error) const {
    if (!CheckOpen(name, error))
        return false;
    CKelString text;
    DWORD size = MAX_PATH * sizeof(wchar_t);
    LSTATUS status = QueryInto(m_key, name, text, size);
    if (status == ERROR_MORE_DATA)
        status = QueryInto(m_key, name, text, size);
    if (status != ERROR_SUCCESS)
        return FailToRead(name, error);

    const int units = static_cast<int>(size / sizeof(wchar_t));
    if (units > 0) {
        const bool terminated = text.GetString()[units - 1] == 0;
        text.ReleaseBuffer(terminated ? units - 1 : units);
        result = text;
    }
    return true;
}

bool CSafeRegKey::ReadDword(DWORD& result, const wchar_t* name, CKelString& error) const {
    if (!CheckOpen(name, error))
        return false;
    DWORD number = 0;
    DWORD type = REG_NONE;
    DWORD size = sizeof number;
    const LSTATUS status = RegQueryValueExW(m_key, name, nullptr, &type, reinterpret_cast<BYTE*>(&number), &size);
    if (status != ERROR_SUCCESS || type != REG_DWORD || size != sizeof number)
        return FailToRead(name, error);
    result = number;
    return true;
}

bool CSafeRegKey::CheckOpen(const wchar_t* name, CKelString& error) const {
    return m_key || KelFail(error, KelFormat(L"Cannot get registry value '%s' in '%s': parent was not created",
                                             KelOrEmpty(name), m_path.GetString()));
}

bool CSafeRegKey::FailToRead(const wchar_t* name, CKelString& error) const {
    return KelFail(error, KelFormat(L"Cannot read registry value '%s' in '%s'", KelOrEmpty(name), m_path.GetString()));
}

void KelRegReadString(CKelString& result, HKEY root, const wchar_t* subkey, const wchar_t* name, REGSAM extraAccess) {
    CSafeRegKey key;
    CKelString error;
    if (key.Open(root, subkey, error, KEY_READ | extraAccess))
        (void)key.ReadString(result, name, error);
}

void KelRegReadDword(DWORD& result, HKEY root, const wchar_t* subkey, const wchar_t* name, REGSAM extraAccess) {
    CSafeRegKey key;
    CKelString error;
    if (key.Open(root, subkey, error, KEY_READ | extraAccess))
        (void)key.ReadDword(result, name, error);
}
