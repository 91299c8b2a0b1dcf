// A folder of a test's own, removed with its contents at the end of the scope.
#pragma once

#include <string>
#include <string_view>

class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    // Absolute, without a backslash at the end.
    const std::wstring& Path() const { return m_path; }
    std::wstring Path(std::wstring_view name) const;

    // Creates the file, and the folders on its way, and returns its path.
    std::wstring Write(std::wstring_view name, std::string_view bytes) const;
    std::string Read(std::wstring_view name) const;
    // Creates a folder in this one whose path has exactly `units` units, more than this one's own, and returns its
    // path.
    std::wstring MakeFolderOfLength(size_t units) const;
    // Also for a folder too long for the system's own test, which adds "\\*" to its path.
    static bool IsEmpty(const std::wstring& folder);

private:
    std::wstring m_path;
};
