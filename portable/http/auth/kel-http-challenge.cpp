// The tokens and the grammar of authentication challenges.
#include "portable/http/auth/kel-http-challenge.h"

namespace {

struct KnownMethod {
    KelAuthMethod method;
    const char* name;
};

constexpr KnownMethod kMethodsByPreference[] = {{KelAuthMethod::Digest, "digest"},
                                                {KelAuthMethod::Ntlm, "ntlm"},
                                                {KelAuthMethod::Basic, "basic"},
                                                {KelAuthMethod::Passport, "passport1.4"}};

class CChallengeReader {
public:
    explicit CChallengeReader(const CKelStringA& header) : m_header(header) {}

    bool Read(CKelHttpChallenges& challenges, CKelString& text) {
        while (Next(false)) {
            if (m_token == ";" || m_token == ",")
                continue;
            const CKelStringA method = m_token.MakeLower().Trim();
            CKelHttpAuthChallenge& challenge = challenges[method];
            challenge.method = method;
            challenge.value.Empty();
            if (method != "ntlm" && method != "negotiate" && method != "kerberos") {
                if (!ReadParameters(challenge.parameters, text))
                    return false;
            } else if (Next(false) && m_token != ";") {
                // A value belongs to a handshake under way, so the other challenges no longer matter.
                challenge.value = m_token;
                break;
            }
        }
        return true;
    }

private:
    bool Next(bool splitAtEquals) {
        bool ended = false;
        m_token = KelHttpNextAuthToken(m_header, m_position, splitAtEquals, ended);
        return !ended;
    }

    bool ReadParameters(CKelHttpFields& parameters, CKelString& text) {
        while (Next(true) && m_token != ";") {
            const CKelStringA name = m_token;
            if (!Next(true) || m_token != "=")
                return KelFail(text, L"bad = after name");
            if (!Next(true))
                return KelFail(text, L"bad token after name =");
            parameters[name] = m_token;
            if (!Next(true) || m_token == ";")
                break;
            if (m_token != ",")
                return KelFail(text, L"no , after name=value");
        }
        return true;
    }

    const CKelStringA& m_header;
    int m_position = 0;
    CKelStringA m_token;
};

}  // namespace

CKelStringA CKelHttpAuthChallenge::GetParameter(const char* name) const {
    const auto* parameter = parameters.Lookup(name);
    return parameter ? parameter->value : CKelStringA();
}

CKelHttpAuthChallenge KelHttpGetChallenge(const CKelHttpChallenges& challenges, KelAuthMethod method) {
    const auto* known = std::ranges::find(kMethodsByPreference, method, &KnownMethod::method);
    const auto* found = known == std::end(kMethodsByPreference) ? nullptr : challenges.Lookup(known->name);
    return found ? found->value : CKelHttpAuthChallenge();
}

CKelStringA KelHttpNextAuthToken(const CKelStringA& header, int& position, bool splitAtEquals, bool& ended) {
    const std::string_view all = header.GetView();
    const size_t start = all.find_first_not_of(" \t", position);
    ended = start == all.npos;
    if (ended) {
        position = header.GetLength();
        return {};
    }
    if (all[start] == '"') {
        const size_t quote = std::min(all.find('"', start + 1), all.size());
        position = static_cast<int>(std::min(quote + 1, all.size()));
        return CKelStringA(all.substr(start + 1, quote - start - 1));
    }
    // A separator at the start is a token by itself.
    const size_t separator = all.find_first_of(splitAtEquals ? " \t\",;=" : " \t\",;", start);
    const size_t end = std::clamp(separator, start + 1, all.size());
    position = static_cast<int>(end);
    return CKelStringA(all.substr(start, end - start));
}

bool KelHttpParseAuthHeader(const CKelStringA& header, CKelHttpChallenges& challenges, KelAuthMethod& chosen,
                            KelResult& code, CKelString& text) {
    challenges.RemoveAll();
    chosen = KelAuthMethod::None;
    if (header.IsEmpty())
        return KelFail(code, text, KelResult::Security, L"no auth header");
    if (!CChallengeReader(header).Read(challenges, text))
        return KelFail(code, text, KelResult::Protocol, text);
    if (challenges.IsEmpty())
        return KelFail(code, text, KelResult::Security, L"no authentication methods");

    const auto* best = std::ranges::find_if(
        kMethodsByPreference, [&](const KnownMethod& known) { return challenges.Lookup(known.name) != nullptr; });
    if (best != std::end(kMethodsByPreference))
        chosen = best->method;
    return true;
}
