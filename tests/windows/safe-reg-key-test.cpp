// Reading the registry.
#include "windows/SafeRegKey.h"

#include "portable/text/kel-string-util.h"
#include "tests/support/assert-recorder.h"
#include "tests/support/scratch-registry.h"
#include "tests/support/test.h"

TEST_CASE("a string value comes back whole, with or without its terminator") {
    const ScratchRegistry registry;
    for (const size_t length : {1, 259, 260, 261, 5000}) {
        for (const size_t terminator : {0, 1}) {
            CAPTURE(length);
            CAPTURE(terminator);
            const std::wstring stored = std::wstring(length - 1, L'a') + L'z';
            // As binary data, to which the system adds no terminator of its own.
            registry.Set(L"Key", L"", REG_BINARY, stored.c_str(), (length + terminator) * sizeof(wchar_t));
            CKelString text = L"preset";
            KelRegReadString(text, HKEY_CURRENT_USER, L"Key", L"");
            CHECK(text.GetView() == stored);
        }
    }
}

TEST_CASE("a preset survives every read that finds nothing") {
    const ScratchRegistry registry;
    registry.SetString(L"Key", L"text", L"a");
    registry.SetString(L"Key", L"empty", L"");
    registry.SetDword(L"Key", L"number", 0xFEDCBA98);
    registry.Set(L"Key", L"binary", REG_BINARY, "abcd", 4);
    registry.Set(L"Key", L"short", REG_DWORD, "ab", 2);
    registry.Set(L"Key", L"nothing", REG_SZ, "", 0);

    DWORD number = 7;
    for (const wchar_t* name : {L"missing", L"text", L"binary", L"short"})
        KelRegReadDword(number, HKEY_CURRENT_USER, L"Key", name);
    CHECK(number == 7);
    KelRegReadDword(number, HKEY_CURRENT_USER, L"Key", L"number");
    CHECK(number == 0xFEDCBA98);

    CKelString text = L"preset";
    KelRegReadString(text, HKEY_CURRENT_USER, L"Key", L"missing");
    KelRegReadString(text, HKEY_CURRENT_USER, L"Key", L"nothing");
    KelRegReadString(text, HKEY_CURRENT_USER, L"Missing", L"text");
    CHECK(text == L"preset");
    KelRegReadString(text, HKEY_CURRENT_USER, L"Key", L"empty");
    CHECK(text.IsEmpty());
}

TEST_CASE("failures name the key and the value, and a failed open keeps the open key") {
    const ScratchRegistry registry;
    registry.SetString(L"Key", L"name", L"value");
    CSafeRegKey key;
    CKelString text;
    CKelString error;
    CHECK_FALSE(key.ReadString(text, L"name", error));
    CHECK(error == L"Cannot get registry value 'name' in '': parent was not created");

    REQUIRE(key.Open(HKEY_CURRENT_USER, L"Key", error));
    CHECK_FALSE(key.Open(HKEY_CURRENT_USER, L"Gone", error));
    CHECK(error == L"Cannot open registry key 'Gone' in 'HKEY_CURRENT_USER': " + KelGetErrorText(ERROR_FILE_NOT_FOUND));
    CHECK_FALSE(key.ReadString(text, L"other", error));
    CHECK(error == L"Cannot read registry value 'other' in 'HKEY_CURRENT_USER\\Key'");
    CHECK(key.ReadString(text, L"name", error));
    CHECK(text == L"value");

    AssertRecorder asserts;
    CHECK_FALSE(key.Open(nullptr, L"Key", error));
    CHECK_FALSE(key.Open(HKEY_CURRENT_CONFIG, L"", error));
    CHECK(asserts.Take() == "SafeRegKey:58! SafeRegKey:71!");
}
