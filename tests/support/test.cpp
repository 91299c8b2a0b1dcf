// Wide texts in doctest's messages.
#include "tests/support/test.h"

#include <cstdio>

std::string Printable(std::wstring_view text) {
    std::string printed;
    for (const wchar_t unit : text) {
        char escape[sizeof("\\uFFFF")];
        snprintf(escape, sizeof(escape), unit > 0 && unit < 0x80 ? "%c" : "\\u%04X", unit);
        printed += escape;
    }
    return printed;
}
