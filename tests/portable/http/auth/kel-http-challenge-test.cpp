// Reading authentication challenges, and choosing among them.
#include "portable/http/auth/kel-http-challenge.h"

#include <set>

#include "tests/support/test.h"

namespace {

// "method[value]{name=value}...", sorted.
std::string Describe(const CKelHttpChallenges& challenges) {
    std::set<std::string> sorted;
    for (const auto& node : challenges) {
        std::set<std::string> parameters;
        for (const auto& parameter : node.value.parameters)
            parameters.emplace(("{" + parameter.key + "=" + parameter.value + "}").GetView());
        std::string described((node.value.method + "[" + node.value.value + "]").GetView());
        for (const std::string& parameter : parameters)
            described += parameter;
        sorted.insert(described);
    }
    std::string all;
    for (const std::string& described : sorted)
        all += described;
    return all;
}

}  // namespace

TEST_CASE("a header is split into challenges, and the preferred method is chosen") {
    using enum KelAuthMethod;
    const struct {
        const char* header;
        KelAuthMethod chosen;
        const char* challenges;
    } cases[] = {
        {R"(Digest realm="a, b; c=d", qop="auth",nonce = n	,opaque="")", Digest,
         "digest[]{nonce=n}{opaque=}{qop=auth}{realm=a, b; c=d}"},
        {R"(NTLM; Basic realm="r")", Ntlm, "basic[]{realm=r}ntlm[]"},
        {"Basic realm=r; NTLM; DIGEST Realm=s", Digest, "basic[]{realm=r}digest[]{Realm=s}ntlm[]"},
        {"Passport1.4 lc=1,; Basic", Basic, "basic[]passport1.4[]{lc=1}"},
        {"Passport1.4 lc=1,id=2", Passport, "passport1.4[]{id=2}{lc=1}"},
        {"Negotiate", None, "negotiate[]"},
        {"Kerberos; Negotiate; NTLM", Ntlm, "kerberos[]negotiate[]ntlm[]"},
        {"NTLM TlRMTQ==; Digest realm=r", Ntlm, "ntlm[TlRMTQ==]"},
        {"Basic a=1,b=2; Basic a=3", Basic, "basic[]{a=3}{b=2}"},
        {R"(Basic realm="ends\")", Basic, R"(basic[]{realm=ends\})"},
        {R"(Basic realm="never closed)", Basic, "basic[]{realm=never closed}"},
    };
    CKelHttpChallenges challenges;
    for (const auto& c : cases) {
        INFO(std::string(c.header));
        KelAuthMethod chosen = Basic;
        KelResult code = KelResult::Ok;
        CKelString text;
        REQUIRE(KelHttpParseAuthHeader(c.header, challenges, chosen, code, text));
        CHECK(chosen == c.chosen);
        CHECK(Describe(challenges) == c.challenges);
    }
}

TEST_CASE("a malformed header is refused with its reason") {
    const struct {
        const char* header;
        KelResult code;
        const wchar_t* text;
    } cases[] = {
        {"", KelResult::Security, L"no auth header"},
        {" ; ,;\t", KelResult::Security, L"no authentication methods"},
        {"Basic realm", KelResult::Protocol, L"bad = after name"},
        {"Basic realm r", KelResult::Protocol, L"bad = after name"},
        {"Basic realm= ", KelResult::Protocol, L"bad token after name ="},
        {"Digest a=1 b=2", KelResult::Protocol, L"no , after name=value"},
    };
    for (const auto& c : cases) {
        INFO(std::string(c.header));
        CKelHttpChallenges challenges;
        KelAuthMethod chosen = KelAuthMethod::Basic;
        KelResult code = KelResult::Ok;
        CKelString text;
        CHECK_FALSE(KelHttpParseAuthHeader(c.header, challenges, chosen, code, text));
        CHECK(chosen == KelAuthMethod::None);
        CHECK(code == c.code);
        CHECK(text == c.text);
    }
}
