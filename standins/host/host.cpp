// The stand-in for the browser's process.
// usage: tw-host [crash]
#include "standins/host/host.h"

#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <stdexcept>

void Heading(const wchar_t* text) {
    printf("\n%ls\n", text);
}

void Say(const std::wstring& line) {
    printf("  %ls\n", line.c_str());
}

void Require(bool condition, const char* what) {
    if (!condition)
        throw std::runtime_error(what);
}

int main(int argc, char** argv) {
    _setmode(_fileno(stdout), _O_BINARY);
    const auto folder = std::filesystem::temp_directory_path() / ("tw-demo-" + std::to_string(GetCurrentProcessId()));
    int status = 0;
    try {
        Require(argc == 1 || (argc == 2 && argv[1] == std::string("crash")), "usage: tw-host [crash]");
        std::filesystem::remove_all(folder);
        std::filesystem::create_directory(folder);
        (argc == 1 ? TellLoginStory : TellCrashStory)(folder);
    } catch (const std::exception& error) {
        printf("\nFAILED: %s\n", error.what());
        status = 1;
    }
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    return status;
}
