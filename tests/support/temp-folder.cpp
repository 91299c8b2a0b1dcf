// Temporary folders, on the standard library so that they do not depend on the code under test.
#include "tests/support/temp-folder.h"

#include <windows.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

TempFolder::TempFolder() {
    const fs::path stem = fs::temp_directory_path() / (L"tw-test-" + std::to_wstring(GetCurrentProcessId()) + L"-");
    int number = 0;
    do {
        m_path = stem.wstring() + std::to_wstring(++number);
    } while (!fs::create_directory(m_path));
}

TempFolder::~TempFolder() {
    std::error_code ignored;
    fs::remove_all(m_path, ignored);
}

std::wstring TempFolder::Path(std::wstring_view name) const {
    return m_path + L"\\" + std::wstring(name);
}

std::wstring TempFolder::Write(std::wstring_view name, std::string_view bytes) const {
    const fs::path path = Path(name);
    fs::create_directories(path.parent_path());
    if (!(std::ofstream(path, std::ios::binary) << bytes))
        throw std::runtime_error("cannot write " + path.string());
    return path.wstring();
}

std::string TempFolder::Read(std::wstring_view name) const {
    const fs::path path = Path(name);
    const std::ifstream file(path, std::ios::binary);
    if (!file)
        throw std::runtime_error("cannot read " + path.string());
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

namespace {

// In the form that is free of the MAX_PATH limit, which a long folder may pass.
std::wstring WithoutLimit(const std::wstring& path) {
    return LR"(\\?\)" + path;
}

}  // namespace

std::wstring TempFolder::MakeFolderOfLength(size_t units) const {
    const std::wstring path = Path(std::wstring(units - m_path.size() - 1, L'x'));
    if (!CreateDirectoryW(WithoutLimit(path).c_str(), nullptr))
        throw std::runtime_error("cannot make a folder of " + std::to_string(units) + " units");
    return path;
}

bool TempFolder::IsEmpty(const std::wstring& folder) {
    WIN32_FIND_DATAW found;
    const HANDLE search = FindFirstFileW((WithoutLimit(folder) + L"\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        throw std::runtime_error("cannot look into a folder");
    int entries = 0;
    do {
        entries += found.cFileName != std::wstring_view(L".") && found.cFileName != std::wstring_view(L"..");
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return entries == 0;
}
