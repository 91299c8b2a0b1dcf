// The layout of NTLM messages. Their integers are little-endian, as ours are.
#include "portable/http/auth/kel-http-ntlm.h"

#include "portable/text/kel-crypt.h"

namespace {

constexpr size_t kMessageLimit = 1024;

enum class MessageType : uint32_t { Negotiate = 1, Challenge = 2, Authenticate = 3 };

enum Flags : uint32_t {
    kUnicode = 0x1,
    kOem = 0x2,
    kRequestTarget = 0x4,
    kNtlm = 0x200,
    kKeysOf128Bits = 0x20000000,
    kKeysOf56Bits = 0x80000000,
};

struct SecurityBuffer {
    uint16_t length = 0;
    uint16_t maximumLength = 0;
    uint32_t offset = 0;
};

struct NegotiateMessage {
    char signature[8] = "NTLMSSP";
    MessageType type = MessageType::Negotiate;
    uint32_t flags = kKeysOf56Bits | kKeysOf128Bits | kNtlm | kRequestTarget | kOem | kUnicode;
    SecurityBuffer domain;
    SecurityBuffer workstation;
};
static_assert(sizeof(NegotiateMessage) == 32);

struct ChallengeHead {
    char signature[8];
    MessageType type;
    SecurityBuffer targetName;
    uint32_t flags;
    KelNtlmBlock challenge;
};
static_assert(sizeof(ChallengeHead) == 32);

struct AuthenticateHead {
    char signature[8] = "NTLMSSP";
    MessageType type = MessageType::Authenticate;
    SecurityBuffer lmResponse;
    SecurityBuffer ntResponse;
    SecurityBuffer domain;
    SecurityBuffer user;
    SecurityBuffer workstation;
    SecurityBuffer sessionKey;
    uint32_t flags = kNtlm | kUnicode;
};
static_assert(sizeof(AuthenticateHead) == 64);

template <class Bytes>
std::string_view BytesOf(const Bytes& bytes) {
    return {reinterpret_cast<const char*>(&bytes), sizeof bytes};
}

std::string_view BytesOf(const CKelString& name) {
    return {reinterpret_cast<const char*>(name.GetString()), name.GetLength() * sizeof(wchar_t)};
}

// Lays the fields out one after another, behind the room for the head.
class CAuthenticateWriter {
public:
    SecurityBuffer Add(std::string_view field) {
        m_fits = m_fits && field.size() <= kMessageLimit - m_length;
        if (!m_fits)
            return {};
        std::ranges::copy(field, m_bytes + m_length);
        const auto length = static_cast<uint16_t>(field.size());
        return {length, length, std::exchange(m_length, m_length + length)};
    }

    // Empty when a field did not fit.
    CKelStringA Encode(const AuthenticateHead& head) {
        std::ranges::copy(BytesOf(head), m_bytes);
        return m_fits ? KelBase64Encode(m_bytes, static_cast<int>(m_length)) : CKelStringA();
    }

private:
    char m_bytes[kMessageLimit] = {};
    uint32_t m_length = sizeof(AuthenticateHead);
    bool m_fits = true;
};

// Leaves `name` alone unless the buffer lies within the message.
void ReadName(std::string_view message, const SecurityBuffer& buffer, CKelString& name) {
    const size_t offset = static_cast<uint16_t>(buffer.offset);
    if (offset == 0 || buffer.length == 0 || buffer.maximumLength == 0 ||
        offset + std::max(buffer.length, buffer.maximumLength) > message.size())
        return;
    name.Empty();
    for (size_t at = offset; at + sizeof(wchar_t) <= offset + buffer.length; at += sizeof(wchar_t)) {
        wchar_t unit = 0;
        memcpy(&unit, &message[at], sizeof unit);
        if (unit == 0)
            break;
        name += unit;
    }
}

}  // namespace

CKelStringA CKelHttpNtlmState::MakeNegotiate() {
    const NegotiateMessage message;
    return KelBase64Encode(&message, sizeof message);
}

bool CKelHttpNtlmState::ReadChallenge(const CKelHttpChallenges& challenges, CKelString& text) {
    const CKelStringA message = KelBase64Decode(KelHttpGetChallenge(challenges, KelAuthMethod::Ntlm).value);
    if (message.IsEmpty())
        return KelFail(text, L"empty NTLM method");
    ChallengeHead head;
    if (message.GetView().size() < sizeof head)
        return KelFail(text, L"returned Type2 is too short");
    memcpy(&head, message.GetString(), sizeof head);
    m_challenge = head.challenge;
    ReadName(message.GetView(), head.targetName, m_targetName);
    return true;
}

CKelStringA CKelHttpNtlmState::MakeAuthenticate(const CKelString& userName, const CKelString& password) const {
    KelNtlmHash hash;
    KelNtlmResponse ntResponse;
    KelNtlmResponse lmResponse;
    if (userName.IsEmpty() || !KelNtlmNtHash(password, hash) || !KelNtlmDesResponse(hash, m_challenge, ntResponse))
        return {};
    const bool hasLmResponse = KelNtlmLmHash(password, hash) && KelNtlmDesResponse(hash, m_challenge, lmResponse);

    const int backslash = userName.Find(L'\\');
    const CKelString user = userName.Mid(backslash + 1);
    CKelString domain;
    if (backslash >= 0)
        domain = userName.Left(backslash);
    else if (userName.Find(L'@') < 0)
        domain = m_targetName;

    CAuthenticateWriter writer;
    AuthenticateHead head;
    head.domain = writer.Add(BytesOf(domain.MakeUpper()));
    head.user = writer.Add(BytesOf(user));
    head.workstation = writer.Add({});
    head.lmResponse = writer.Add(hasLmResponse ? BytesOf(lmResponse) : std::string_view());
    head.ntResponse = writer.Add(BytesOf(ntResponse));
    head.sessionKey = writer.Add({});
    return writer.Encode(head);
}
