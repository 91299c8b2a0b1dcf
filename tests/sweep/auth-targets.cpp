// What servers and proxies send to ask for credentials.
#include "portable/http/auth/kel-http-digest.h"
#include "portable/http/auth/kel-http-ntlm.h"
#include "portable/text/kel-crypt.h"
#include "tests/sweep/sweep.h"

namespace {

using namespace std::string_literals;

bool Parse(const CKelStringA& header, CKelHttpChallenges& challenges) {
    KelAuthMethod chosen = KelAuthMethod::None;
    KelResult code = KelResult::Ok;
    CKelString text;
    const bool parsed = KelHttpParseAuthHeader(header, challenges, chosen, code, text);
    SweepRequire(parsed || (code != KelResult::Ok && !text.IsEmpty()), "a refusal has a code and a text");
    return parsed;
}

// The line as a server sees it with the contents of all quotes taken out.
std::string OutsideQuotes(std::string_view line) {
    std::string outside;
    bool quoted = false;
    for (size_t at = 0; at < line.size(); ++at) {
        if (line[at] == '"')
            quoted = !quoted;
        else if (!quoted)
            outside += line[at];
        else if (line[at] == '\\')
            ++at;
    }
    return outside;
}

void RequireSoundDigestLine(const CKelHttpChallenges& challenges) {
    CKelHttpDigestState digest;
    bool stale = false;
    digest.SetChallenge(challenges, L"user", L"password", stale);
    const CKelStringA line = digest.MakeAuthorization("GET", "/", L"user");
    SweepRequire(line.FindOneOf("\r\n") == line.GetLength() - 2, "the answer is one line");

    CKelStringA fields(OutsideQuotes(line.GetView()));
    for (const char* optional : {"-sess", ",cnonce=", ",opaque=", ",qop=auth,nc=00000001"})
        fields.Replace(optional, "");
    SweepRequire(fields == "Authorization: Digest username=,realm=,uri=,algorithm=MD5,nonce=,response=\r\n",
                 "every value stays within its quotes");
}

bool FeedChallenges(const std::string& input) {
    CKelHttpChallenges challenges;
    if (!Parse(CKelStringA(input), challenges))
        return false;
    RequireSoundDigestLine(challenges);
    CKelString text;
    SweepRequire(CKelHttpNtlmState().ReadChallenge(challenges, text) || !text.IsEmpty(), "a refusal has a text");
    return true;
}

bool FeedNtlmChallenge(const std::string& input) {
    CKelHttpChallenges challenges;
    CKelHttpNtlmState state;
    CKelString text;
    if (!Parse("NTLM " + KelBase64EncodeString(CKelStringA(input)), challenges) ||
        !state.ReadChallenge(challenges, text))
        return false;
    const int nameBytes = state.GetTargetName().GetLength() * 2;
    SweepRequire(nameBytes < std::ssize(input), "the target name comes from the message");

    const int wholeLength = 64 + nameBytes + 2 + 48;
    SweepRequire(
        KelBase64Decode(state.MakeAuthenticate(L"u", L"p")).GetLength() == (wholeLength <= 1024 ? wholeLength : 0),
        "the answer is whole, or there is none");
    return true;
}

const SweepTarget kChallenges(
    "auth-challenge",
    {R"(Digest realm="a realm", qop="auth,auth-int", nonce="abc==", opaque=o, algorithm=MD5-sess, stale=true)",
     R"(Negotiate; NTLM; Basic realm="r"; Passport1.4 lc=1033,id=2,ru=http://host/)",
     "NTLM TlRMTVNTUAACAAAAAgACACAAAAABAgAAASNFZ4mrze9EAA=="},
    {"\"", "\\", "\\\"", ",", ";", "=", " ", "\t", "\r\n", "\0"s, "Digest ", "NTLM ", "realm=", "nonce=", "opaque="},
    FeedChallenges);

const SweepTarget kNtlmChallenges("ntlm-challenge",
                                  {"NTLMSSP\0\2\0\0\0\6\0\6\0\x20\0\0\0\1\2\0\0challengD\0o\0m\0"s,
                                   "NTLMSSP\0\2\0\0\0\x8E\3\x8E\3\x20\0\0\0\1\2\0\0challeng"s + std::string(920, 'n')},
                                  {"\0\0"s, "\xFF\xFF", "\x20\0"s, "\x21\0"s, "\x90\3"}, FeedNtlmChallenge);

}  // namespace
