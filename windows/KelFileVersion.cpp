// The version resources of files.
#include "windows/KelFile.h"

#include <cwchar>

#include "portable/base/kel-base.h"
#include "portable/collections/kel-array.h"

namespace {

// Reads version numbers and texts from the version resource of a file, a loaded module or a DLL.
// CVersionBlock holds a copy of the whole resource; Load must succeed before GetFixed or GetText
// has anything to give. KelGetFileVersion and KelGetFileVersionViaInfo yield the same two words,
// but the first goes through the size limit of KelGetFixedFileInfo. KelGetDllVersion instead runs
// code of the DLL itself.
constexpr char kStem[] = "KelFile";
enum Site { kVersionBlockTooLarge = 412 };

constexpr DWORD kFixedInfoBlockLimit = 0x4000;

class CVersionBlock {
public:
    bool Load(const wchar_t* path, DWORD size) {
        void* record = nullptr;
        UINT length = 0;
        // A size of 0 means that BlockSize found no version resource.
        if (size == 0 || !m_bytes.SetCount(static_cast<int32_t>(size)) ||
            !GetFileVersionInfoW(path, 0, size, m_bytes.GetData()) ||
            !VerQueryValueW(m_bytes.GetData(), L"\\", &record, &length))
            return false;
        // A missing or short record leaves m_fixed zeroed. Load still succeeds, as the texts may
        // be usable, and GetFixed then refuses on the signature.
        if (length >= sizeof m_fixed)
            std::memcpy(&m_fixed, record, sizeof m_fixed);
        return true;
    }

    bool GetFixed(VS_FIXEDFILEINFO& info) const {
        if (m_fixed.dwSignature != VS_FFI_SIGNATURE)
            return false;
        info = m_fixed;
        return true;
    }

    CKelString GetText(const wchar_t* name) const {
        const CKelString key = CKelString(L"\\StringFileInfo\\000004b0\\") + name;
        void* value = nullptr;
        UINT length = 0;
        if (!VerQueryValueW(m_bytes.GetData(), key, &value, &length) || length == 0)
            return {};
        // The length counts characters and normally includes the terminator: "1.0" comes with
        // length 4 and is cut to 3. wcsnlen also stops at the length if the text has no
        // terminator.
        const auto* text = static_cast<const wchar_t*>(value);
        return {text, static_cast<int>(wcsnlen(text, length))};
    }

private:
    CKelArray<BYTE> m_bytes;
    VS_FIXEDFILEINFO m_fixed{};
};

DWORD BlockSize(const wchar_t* path) {
    DWORD unused = 0;
    return GetFileVersionInfoSizeW(path, &unused);
}

// Returns true so that it can end an && chain; when an earlier step fails, `high` and `low` stay
// untouched.
bool TakeFileVersion(const VS_FIXEDFILEINFO& info, DWORD& high, DWORD& low) {
    high = info.dwFileVersionMS;
    low = info.dwFileVersionLS;
    return true;
}

}  // namespace

bool KelGetFixedFileInfo(const wchar_t* path, VS_FIXEDFILEINFO& info) {
    const DWORD size = BlockSize(path);
    CVersionBlock block;
    return KelExpect(size <= kFixedInfoBlockLimit, kStem, kVersionBlockTooLarge) && block.Load(path, size) &&
           block.GetFixed(info);
}

bool KelGetFileVersion(const wchar_t* path, DWORD& high, DWORD& low) {
    VS_FIXEDFILEINFO info{};
    return KelGetFixedFileInfo(path, info) && TakeFileVersion(info, high, low);
}

bool KelGetModuleVersion(HMODULE module, DWORD& high, DWORD& low) {
    wchar_t path[MAX_PATH];
    const DWORD length = GetModuleFileNameW(module, path, MAX_PATH);
    // A path that does not fit is cut and reported as MAX_PATH, so that length is a failure too.
    return length > 0 && length < MAX_PATH && KelGetFileVersion(path, high, low);
}

CKelString KelFormatFileVersion(DWORD high, DWORD low) {
    // Each DWORD holds two parts, the upper one first: 0x00060001 and 0x1DB10000 give
    // "6.1.7601.0".
    return KelFormat(L"%d.%d.%d.%d", HIWORD(high), LOWORD(high), HIWORD(low), LOWORD(low));
}

bool KelGetVersionInfo(const wchar_t* path, VS_FIXEDFILEINFO* info, CKelString* productName, CKelString* productVersion,
                       CKelString* fileVersion) {
    CVersionBlock block;
    // The fixed record is demanded only when the caller asks for it, so texts can be read from a
    // block without one.
    if (!block.Load(path, BlockSize(path)) || (info && !block.GetFixed(*info)))
        return false;
    if (productName)
        *productName = block.GetText(L"ProductName");
    if (productVersion)
        *productVersion = block.GetText(L"ProductVersion");
    if (fileVersion)
        *fileVersion = block.GetText(L"FileVersion");
    return true;
}

bool KelGetFileVersionViaInfo(const wchar_t* path, DWORD& high, DWORD& low) {
    VS_FIXEDFILEINFO info{};
    return KelGetVersionInfo(path, &info, nullptr, nullptr, nullptr) && TakeFileVersion(info, high, low);
}

DWORD KelGetDllVersion(const wchar_t* name, DLLVERSIONINFO* info) {
    const CKelModule module(LoadLibraryW(name));
    const auto getVersion = module.GetProc<std::remove_pointer_t<DLLGETVERSIONPROC>>("DllGetVersion");
    DLLVERSIONINFO version{};
    // DllGetVersion tells by cbSize which structure it was given, so it must be set before the
    // call.
    version.cbSize = sizeof version;
    if (!getVersion || FAILED(getVersion(&version)))
        return 0;
    if (info)
        *info = version;
    // MAKELONG takes the low word first: version 6.10 gives 0x0006000A, so results compare in
    // version order.
    return MAKELONG(version.dwMinorVersion, version.dwMajorVersion);
}
