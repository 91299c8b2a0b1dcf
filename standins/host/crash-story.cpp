// From a fault inside the DLL to the archive in the temporary folder.
#include <cstring>
#include <fstream>
#include <sstream>

#include "platform/seh-guard.h"
#include "standins/browser/browser.h"
#include "standins/browser/user.h"
#include "standins/host/host.h"

namespace {

// Offsets in the zip format's end record and directory entries.
enum : size_t { kEndSize = 22, kEndCount = 10, kEndDirectory = 16 };
enum : size_t { kEntrySize = 24, kEntryNameLength = 28, kEntryExtraLength = 30, kEntryName = 46 };

template <class Number>
Number NumberAt(const std::string& bytes, size_t offset) {
    Require(offset + sizeof(Number) <= bytes.size(), "the archive is cut short");
    Number number;
    memcpy(&number, bytes.data() + offset, sizeof(number));
    return number;
}

int ListMembers(const std::filesystem::path& archive) {
    std::ostringstream content;
    content << std::ifstream(archive, std::ios::binary).rdbuf();
    const std::string bytes = content.str();
    const size_t end = bytes.size() - kEndSize;
    const int count = NumberAt<uint16_t>(bytes, end + kEndCount);
    size_t entry = NumberAt<uint32_t>(bytes, end + kEndDirectory);
    for (int member = 0; member < count; ++member) {
        const std::string name = bytes.substr(entry + kEntryName, NumberAt<uint16_t>(bytes, entry + kEntryNameLength));
        printf("    %-18s %8u bytes\n", name.c_str(), NumberAt<uint32_t>(bytes, entry + kEntrySize));
        entry += kEntryName + name.size() + NumberAt<uint16_t>(bytes, entry + kEntryExtraLength);
    }
    return count;
}

}  // namespace

void TellCrashStory(const std::filesystem::path& folder) {
    SetEnvironmentVariableW(L"TMP", folder.c_str());
    Browser browser;
    User user(IDCANCEL);

    Heading(L"The add-on passes a wild pointer as a command's name, and the DLL faults.");
    Argument wild = reinterpret_cast<const wchar_t*>(0x10);
    const bool reachedHost = !RunGuarded(HandleEveryException, [&] { browser.tw(1, &wild, nullptr); });
    Require(user.answered.size() == 1, "the user was not asked exactly once");

    Heading((L"The reporter asks: " + user.answered[0].title).c_str());
    std::wistringstream question(user.answered[0].text);
    for (std::wstring line; std::getline(question, line);)
        Say(L"| " + line.substr(0, line.find(L'\r')));
    Say(L"The user answers No, so nothing is sent.");
    Require(reachedHost, "the fault did not reach the host");
    Say(L"The fault then goes on to the browser's own handler.");

    Heading(L"The archive stays in the temporary folder.");
    int members = 0;
    for (const auto& file : std::filesystem::directory_iterator(folder)) {
        if (file.path().extension() == ".zip") {
            Say(file.path().filename().wstring());
            members += ListMembers(file.path());
        }
    }
    Require(members == 5, "the archive does not have its five members");
}
