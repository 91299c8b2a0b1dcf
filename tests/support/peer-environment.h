// Reads what a test's Python script has put into the environment about its peers.
#pragma once

#include <cstdlib>
#include <string>

#include "portable/text/kel-string.h"
#include "tests/support/test.h"

inline CKelString PeerText(const char* name) {
    const wchar_t* const value = _wgetenv(CKelString(name));
    REQUIRE_MESSAGE(value, std::string(name), " is not set: run this test through its script");
    return value;
}

inline int PeerPort(const char* name) {
    return _wtoi(PeerText(name));
}
