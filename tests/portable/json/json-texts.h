// Goes between texts and JSON trees for the tests.
#pragma once

#include <string>

#include "portable/file/kel-text-writer.h"
#include "portable/json/kel-json-reader.h"
#include "tests/support/test.h"

// Keeps what is written to it, and fails the one write that passes `failAt` bytes.
class CollectingStream : public CKelMemoryStream {
public:
    bool Write(const void* buffer, int32_t count, CKelString& text) override {
        const bool fails = bytes.size() <= failAt && bytes.size() + count > failAt;
        bytes.append(static_cast<const char*>(buffer), count);
        if (fails)
            text = L"full";
        return !fails;
    }

    std::string bytes;
    size_t failAt = SIZE_MAX;
};

inline CKelJsonPtr Parsed(const CKelString& json) {
    CKelJsonPtr root;
    CKelString text;
    REQUIRE_MESSAGE(KelJsonParse(json, root, text), json, ": ", text);
    return root;
}

inline std::string Written(const CKelJsonValue* value) {
    if (!value)
        return "nothing";
    CollectingStream stream;
    CKelTextWriter writer(stream, KelTextMode::Bytes, KelLineEnd::Lf);
    CKelString text;
    REQUIRE(value->Write(writer, 0, text));
    return stream.bytes;
}

// Without spaces and line ends.
inline std::string Compact(const CKelJsonValue* value) {
    std::string json = Written(value);
    std::erase_if(json, [](char c) { return c == ' ' || c == '\n'; });
    return json;
}
