// The hashes and the header line of Digest authentication.
#include "portable/http/auth/kel-http-digest.h"

#include "portable/text/kel-crypt.h"
#include "portable/text/kel-string-util.h"
#include "portable/trace/kel-assert.h"

namespace {

constexpr char kStem[] = "kel-http";
enum Site { kNoChallenge = 5520 };

constexpr char kClientNoncePhrase[] = "still water keeps what it sees";
constexpr int kClientNonceLength = 8;

// A control character has no form inside quotes. Its stand-in makes the server refuse the credentials.
CKelStringA Quoted(const CKelStringA& value) {
    CKelStringA quoted = "\"";
    for (const char c : value.GetView()) {
        if (c == '"' || c == '\\')
            quoted += '\\';
        if (static_cast<unsigned char>(c) < ' ' && c != '\t')
            quoted.AppendFormat("%%%02X", c);
        else
            quoted += c;
    }
    return quoted + '"';
}

}  // namespace

bool CKelHttpDigestState::SetChallenge(const CKelHttpChallenges& challenges, const CKelString& userName,
                                       const CKelString& password, bool& stale) {
    const CKelHttpAuthChallenge challenge = KelHttpGetChallenge(challenges, KelAuthMethod::Digest);
    *this = CKelHttpDigestState();
    m_realm = challenge.GetParameter("realm");
    m_nonce = challenge.GetParameter("nonce");
    m_opaque = challenge.GetParameter("opaque");
    m_session = challenge.GetParameter("algorithm").CompareNoCase("MD5-sess") == 0;
    if (const CKelStringA offer = challenge.GetParameter("qop"); !offer.IsEmpty())
        m_protection = offer.CompareNoCase("auth-int") == 0 ? Protection::AuthInt : Protection::Auth;
    stale = challenge.GetParameter("stale").CompareNoCase("true") == 0;

    m_clientNonce = KelMd5HexString(m_nonce + kClientNoncePhrase).Left(kClientNonceLength);
    m_ha1 = KelMd5HexString(KelToUtf8(userName) + ":" + m_realm + ":" + KelToUtf8(password));
    if (m_session)
        m_ha1 = KelMd5HexString(m_ha1 + ":" + m_nonce + ":" + m_clientNonce);
    return true;
}

CKelStringA CKelHttpDigestState::MakeAuthorization(const CKelStringA& method, const CKelStringA& target,
                                                   const CKelString& userName) {
    if (!KelRequire(!m_ha1.IsEmpty(), kStem, kNoChallenge))
        return {};
    const bool counted = m_protection != Protection::None;
    const CKelStringA count = counted ? KelFormat("%08x", ++m_nonceCount) : CKelStringA();

    CKelStringA line = "Authorization: Digest username=" + Quoted(KelToUtf8(userName));
    line += ",realm=" + Quoted(m_realm);
    line += ",uri=" + Quoted(target);
    line += m_session ? ",algorithm=MD5-sess" : ",algorithm=MD5";
    line += ",nonce=" + Quoted(m_nonce);
    if (counted)
        line += ",cnonce=" + Quoted(m_clientNonce);
    if (!m_opaque.IsEmpty())
        line += ",opaque=" + Quoted(m_opaque);
    if (counted)
        line += ",qop=auth,nc=" + count;
    return line + ",response=" + Quoted(MakeResponse(method, target, count)) + "\r\n";
}

CKelStringA CKelHttpDigestState::MakeResponse(const CKelStringA& method, const CKelStringA& target,
                                              const CKelStringA& count) const {
    CKelStringA hashed = m_ha1 + ":" + m_nonce + ":";
    if (m_protection != Protection::None)
        hashed += count + ":" + m_clientNonce + ":auth:";
    return KelMd5HexString(hashed + KelMd5HexString(method + ":" + target));
}
