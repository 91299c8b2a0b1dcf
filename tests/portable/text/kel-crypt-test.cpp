// Base64 and MD5.
#include "portable/text/kel-crypt.h"

#include "tests/support/assert-recorder.h"
#include "tests/support/test.h"

namespace {

// Encodes into exactly the capacity that the library asks for.
std::string Encode(const std::string& bytes, int flags) {
    // The capacity may exceed what is written. The eight marks behind it must survive, or the
    // encoder has written past its room.
    const int capacity = KelBase64EncodedLength(bytes.size(), flags);
    std::string text(capacity + 8, '#');
    // The size goes in as the room and comes back as the number of characters written.
    int size = capacity;
    REQUIRE(KelBase64EncodeBuffer(text.data(), bytes.data(), bytes.size(), &size, flags));
    REQUIRE(text.substr(capacity) == "########");
    return text.substr(0, size);
}

}  // namespace

TEST_CASE("Base64 agrees with RFC 4648") {
    const std::pair<const char*, const char*> cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
        {"\x14\xFB\x9C\x03\xD9\x7E", "FPucA9l+"},
        {"\xFF\xFF\xFF", "////"},
    };
    for (const auto& [bytes, text] : cases) {
        CHECK(KelBase64EncodeString(bytes) == text);
        CHECK(std::string(KelBase64Decode(text).GetView()) == bytes);
    }
}

TEST_CASE("lines have 76 characters, and every length fits its capacity and decodes again") {
    const std::string line(76, 'A');
    // 57 bytes are 19 groups of three, or 76 characters: one full line, with no break after it.
    // The 58th byte starts a new line.
    CHECK(Encode(std::string(57, 0), 0) == line);
    CHECK(Encode(std::string(58, 0), 0) == line + "\r\nAA==");
    CHECK(Encode(std::string(58, 0), kKelBase64NoPadding | kKelBase64NoLineBreaks) == line + "AA");
    // The capacity is an upper bound: 57 bytes become 76 characters, yet 80 are asked for.
    CHECK(KelBase64EncodedLength(55, 0) == 78);
    CHECK(KelBase64EncodedLength(57, 0) == 80);
    // The factor 37 is odd, so no byte value comes twice within 180 bytes, and a misplaced one is
    // noticed.
    for (std::string bytes; bytes.size() < 180; bytes += static_cast<char>(bytes.size() * 37)) {
        for (int flags = 0; flags < 4; ++flags)
            CHECK(std::string(KelBase64Decode(Encode(bytes, flags).c_str()).GetView()) == bytes);
    }
}

TEST_CASE("decoding skips foreign bytes, and a zero ends it only between groups") {
    // The space, the \xE9, the early "=" and the line break are passed over. The last Y holds only
    // six bits, too few for a byte, and is dropped.
    CHECK(KelBase64Decode(" Zm\xE9=9v\r\nY") == "foo");
    // The length is given because the text contains zeros. The first falls inside a group and is
    // skipped; the second follows the complete "Zm9v" and ends the decoding, so "foo" comes out
    // once.
    CHECK(KelBase64Decode(CKelStringA("Zm\0"
                                      "9v\0Zm9v",
                                      10)) == "foo");
}

TEST_CASE("too little room and a length that overflows fail without writing past the room") {
    AssertRecorder recorder;
    char buffer[] = "#######";
    int size = 5;
    CHECK(!KelBase64DecodeBuffer("Zm9vYmFy", 8, buffer, &size));
    // Although the call failed, the size now tells the room that is needed.
    CHECK(size == 6);
    CHECK(recorder.Take() == "kel-crypt:435!");
    size = 3;
    CHECK(!KelBase64EncodeBuffer(buffer, "f", 1, &size, kKelBase64NoLineBreaks));
    CHECK(recorder.Take() == "kel-crypt:274!");
    // Four times this count is 4 in 32 bits.
    size = 7;
    CHECK(!KelBase64EncodeBuffer(buffer, "f", 0x40000001, &size, kKelBase64NoLineBreaks));
    CHECK(recorder.Take() == "kel-crypt:230");
    // The decoder had written its first group before it ran out of room, and neither failed
    // encoding touched the buffer.
    CHECK(std::string(buffer) == "foo####");
    // Only one letter stands behind this length, so it has to be refused before any byte is read.
    // The caller gets a fixed text in place of the encoding.
    CHECK(KelBase64Encode("f", 0x40000001) == "--cannot encode base64--");
    CHECK(recorder.Take() == "kel-crypt:230 kel-crypt:163!");
}

TEST_CASE("MD5 agrees with RFC 1321") {
    // A null pointer is accepted with length 0 and gives the digest of empty input.
    CHECK(KelMd5Hex(nullptr, 0) == "d41d8cd98f00b204e9800998ecf8427e");
    CHECK(KelMd5HexW("abc", 3) == L"900150983cd24fb0d6963f7d28e17f72");
    CHECK(KelMd5HexString("message digest") == "f96b697d7cb7938d525a2f31aaf161d0");
    // A negative length gives an empty string, not a digest.
    CHECK(KelMd5Hex("abc", -1).IsEmpty());
}
