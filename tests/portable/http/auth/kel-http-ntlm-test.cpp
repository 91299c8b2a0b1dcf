// NTLM's hashes against the published vectors, and the layout of its messages.
#include "portable/http/auth/kel-http-ntlm.h"

#include "portable/text/kel-crypt.h"
#include "portable/text/kel-string-util.h"
#include "tests/portable/http/auth/challenges.h"

namespace {

constexpr KelNtlmBlock kChallenge = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF};

CKelStringA Hex(const auto& bytes) {
    CKelStringA hex;
    KelHexEncode(bytes.data(), static_cast<int>(bytes.size()), hex);
    return hex;
}

struct Buffer {
    uint16_t length;
    uint16_t maximumLength;
    uint32_t offset;
};

// Has `state` read a challenge message with `payload` behind its 32 bytes.
void Challenge(CKelHttpNtlmState& state, Buffer targetName, std::wstring_view payload) {
    std::string message("NTLMSSP\0\2\0\0\0", 12);
    message.append(reinterpret_cast<const char*>(&targetName), sizeof targetName).append(4, '\0');
    message.append(kChallenge.begin(), kChallenge.end());
    message.append(reinterpret_cast<const char*>(payload.data()), payload.size() * sizeof(wchar_t));
    CKelString text;
    REQUIRE(state.ReadChallenge(ChallengesOf("NTLM " + KelBase64Encode(message.data(), message.size())), text));
}

CKelString NameAt(const CKelStringA& message, int bufferOffset) {
    Buffer buffer;
    memcpy(&buffer, message.GetString() + bufferOffset, sizeof buffer);
    return {reinterpret_cast<const wchar_t*>(message.GetString() + buffer.offset), buffer.length / 2};
}

}  // namespace

TEST_CASE("the hashes and the responses are the published ones") {
    const struct {
        const wchar_t* password;
        const char* lmHash;
        const char* ntHash;
        const char* lmResponse;
        const char* ntResponse;
    } cases[] = {
        {L"Password", "e52cac67419a9a224a3b108f3fa6cb6d", "a4f49c406510bdcab6824ee7c30fd852",
         "98def7b87f88aa5dafe2df779688a172def11c7d5ccdef13", "67c43011f30298a2ad35ece64f16331c44bdbed927841f94"},
        {L"SecREt01", "ff3750bcc2b22412c2265b23734e0dac", "cd06ca7c7e10c99b1d33b7485a2ed808",
         "c337cd5cbd44fc9782a667af6d427c6de67c20c2d3e77c56", "25a98c1c31e81847466b29b2df4680f39958fb8c213a9cc6"},
    };
    KelNtlmHash hash;
    KelNtlmResponse response;
    for (const auto& c : cases) {
        REQUIRE((KelNtlmLmHash(c.password, hash) && KelNtlmDesResponse(hash, kChallenge, response)));
        CHECK(Hex(hash) == c.lmHash);
        CHECK(Hex(response) == c.lmResponse);
        REQUIRE((KelNtlmNtHash(c.password, hash) && KelNtlmDesResponse(hash, kChallenge, response)));
        CHECK(Hex(hash) == c.ntHash);
        CHECK(Hex(response) == c.ntResponse);
    }
    // Both of the empty password's DES keys are weak ones.
    REQUIRE(KelNtlmLmHash(L"", hash));
    CHECK(Hex(hash) == "aad3b435b51404eeaad3b435b51404ee");
}

TEST_CASE("the messages are laid out byte for byte") {
    CHECK(Hex(KelBase64Decode(CKelHttpNtlmState::MakeNegotiate()).GetView()) ==
          "4e544c4d53535000"
          "01000000"
          "070200a0"
          "0000000000000000"
          "0000000000000000");

    CKelHttpNtlmState state;
    Challenge(state, {}, L"");
    CHECK(Hex(KelBase64Decode(state.MakeAuthenticate(L"d\\Us", L"Password")).GetView()) ==
          "4e544c4d5353500003000000"
          "1800180046000000180018005e000000"  // the LM and NT responses
          "02000200400000000400040042000000"  // the domain and the user
          "00000000460000000000000076000000"  // the workstation and the session key
          "01020000440055007300"
          "98def7b87f88aa5dafe2df779688a172def11c7d5ccdef13"
          "67c43011f30298a2ad35ece64f16331c44bdbed927841f94");

    const auto responsesAndDomain = [&](int passwordLength) {
        return Hex(KelBase64Decode(state.MakeAuthenticate(L"u", {L'p', passwordLength})).GetView().substr(12, 24));
    };
    CHECK(responsesAndDomain(14) == "1800180042000000180018005a0000000000000040000000");
    CHECK(responsesAndDomain(15) == "000000004200000018001800420000000000000040000000");
}

TEST_CASE("the domain comes from the user name, or else from the challenge") {
    const struct {
        const wchar_t* given;
        const wchar_t* domain;
        const wchar_t* user;
    } cases[] = {
        {L"Ann", L"TARGET", L"Ann"},
        {L"b\u00FCro\\Ann\\x@y", L"B\u00DCRO", L"Ann\\x@y"},
        {L"\\Ann", L"", L"Ann"},
        {L"Ann@example", L"", L"Ann@example"},
    };
    CKelHttpNtlmState state;
    Challenge(state, {12, 12, 32}, L"Target");
    for (const auto& c : cases) {
        const CKelStringA message = KelBase64Decode(state.MakeAuthenticate(c.given, L"p"));
        CHECK(NameAt(message, 28) == c.domain);
        CHECK(NameAt(message, 36) == c.user);
    }
}

TEST_CASE("credentials that do not fit give no message, and none is cut") {
    CKelHttpNtlmState state;
    CHECK(KelBase64Decode(state.MakeAuthenticate({L'u', 456}, L"p")).GetLength() == 1024);
    CHECK(state.MakeAuthenticate({L'u', 457}, L"p").IsEmpty());
    CHECK(state.MakeAuthenticate({L'u', 32769}, L"p").IsEmpty());  // its 16-bit length would be 2
    CHECK(state.MakeAuthenticate(L"", L"p").IsEmpty());
    CHECK_FALSE(state.MakeAuthenticate(L"u", {L'p', 1024}).IsEmpty());
    CHECK(state.MakeAuthenticate(L"u", {L'p', 1025}).IsEmpty());

    Challenge(state, {912, 912, 32}, std::wstring(456, L'd'));
    CHECK(state.MakeAuthenticate(L"u", L"p").IsEmpty());
}

TEST_CASE("a target name is taken only from within the message") {
    const struct {
        Buffer buffer;
        const wchar_t* name;
    } cases[] = {
        {{4, 4, 32}, L"ab"},     {{5, 8, 32}, L"ab"},     {{8, 8, 32}, L"ab"},
        {{2, 2, 0x10026}, L"c"}, {{2, 2, 33}, L"\u6200"}, {{9, 8, 32}, L"old"},
        {{4, 9, 32}, L"old"},    {{2, 2, 39}, L"old"},    {{0xFFFF, 0xFFFF, 0xFFFF}, L"old"},
        {{0, 4, 32}, L"old"},    {{4, 0, 32}, L"old"},    {{4, 4, 0}, L"old"},
    };
    for (const auto& c : cases) {
        INFO(c.buffer.length, " ", c.buffer.maximumLength, " ", c.buffer.offset);
        CKelHttpNtlmState state;
        Challenge(state, {6, 6, 32}, L"old");
        Challenge(state, c.buffer, {L"ab\0c", 4});
        CHECK(state.GetTargetName() == c.name);
    }
}

TEST_CASE("a challenge without a whole head is refused") {
    CKelHttpNtlmState state;
    CKelString text;
    CHECK_FALSE(state.ReadChallenge(ChallengesOf("NTLM ***"), text));
    CHECK(text == L"empty NTLM method");
    CHECK_FALSE(state.ReadChallenge(ChallengesOf("NTLM " + KelBase64EncodeString({'x', 31})), text));
    CHECK(text == L"returned Type2 is too short");
}
