// The URL record and the splitting of a URL text into it.
#include "portable/net/kel-url.h"

#include <cwchar>
#include <iterator>

#include "portable/text/kel-char.h"
#include "portable/trace/kel-assert.h"

const KelUrlSchemeRow g_urlSchemes[8] = {
    {L"ftp", 3, 21}, {L"gopher", 6, 70}, {L"http", 4, 80},  {L"https", 5, 443},
    {L"file", 4, 0}, {L"news", 4, 0},    {L"mailto", 6, 0}, {L"socks", 5, 1080},
};

namespace {

constexpr char kStem[] = "kel-url";
enum Site { kNullText = 41 };

constexpr int kMaxPortLength = 128;

bool IsGiven(const wchar_t* text) {
    if (!text)
        KelReportAtlThrow(E_FAIL, kStem, kNullText);
    return text != nullptr;
}

bool IsInTable(KelUrlScheme scheme) {
    return static_cast<uint32_t>(scheme) < std::size(g_urlSchemes);
}

bool HasPort(KelUrlScheme scheme) {
    return scheme != KelUrlScheme::File && scheme != KelUrlScheme::News && scheme != KelUrlScheme::Mailto;
}

// The text up to the first of `delimiters`, where `next` is left.
CKelString TakeUntil(const wchar_t*& next, const wchar_t* delimiters) {
    const wchar_t* const start = next;
    next += wcscspn(next, delimiters);
    return CKelString(start, next - start);
}

// A password may hold '?' and '#', so what follows a ':' is a port only when it is digits up to one of those, or when
// no '@' comes before the path.
bool StartsWithPassword(const wchar_t* afterColon) {
    const wchar_t afterDigits = afterColon[wcsspn(afterColon, L"0123456789")];
    return afterDigits != L'?' && afterDigits != L'#' && afterColon[wcscspn(afterColon, L"/@")] == L'@';
}

}  // namespace

uint16_t KelGetDefaultPort(KelUrlScheme scheme) {
    return IsInTable(scheme) ? g_urlSchemes[static_cast<int>(scheme)].defaultPort : 0;
}

void CKelUrl::Reset() {
    m_scheme.Set(L"");
    m_host.Set(L"");
    m_user.Set(L"");
    m_password.Set(L"");
    m_path.Set(L"");
    m_extra.Set(L"");
    m_port = 0;
    m_schemeIndex = KelUrlScheme::Unknown;
}

bool CKelUrl::Store(const wchar_t* value, wchar_t* field, uint32_t capacity, uint32_t& length) {
    if (!IsGiven(value))
        return false;
    const size_t count = wcslen(value);
    if (count > capacity)
        return false;
    wmemmove(field, value, count + 1);
    length = count;
    return true;
}

bool CKelUrl::SetScheme(KelUrlScheme scheme) {
    return IsInTable(scheme) && SetSchemeByName(g_urlSchemes[static_cast<int>(scheme)].name);
}

bool CKelUrl::SetSchemeByName(const wchar_t* name) {
    if (!m_scheme.Set(name))
        return false;
    m_schemeIndex = KelUrlScheme::Unknown;
    for (const KelUrlSchemeRow& row : g_urlSchemes) {
        if (KelStrICmp(name, row.name) == 0)
            m_schemeIndex = static_cast<KelUrlScheme>(&row - g_urlSchemes);
    }
    m_port = KelGetDefaultPort(m_schemeIndex);
    return true;
}

bool CKelUrl::SetPassword(const wchar_t* password) {
    return IsGiven(password) && (!*password || m_user.length > 0) && m_password.Set(password);
}

bool CKelUrl::Crack(const wchar_t* text) {
    bool hasAuthority = false;
    const bool cracked = IsGiven(text) && CrackScheme(text, hasAuthority) &&
                         (!hasAuthority || (CrackUserInfo(text) && CrackHostAndPort(text))) && CrackPathAndExtra(text);
    if (!cracked)
        Reset();
    return cracked;
}

bool CKelUrl::CrackScheme(const wchar_t*& next, bool& hasAuthority) {
    const CKelString name = TakeUntil(next, L":/?@");
    if (*next != L':' || !SetSchemeByName(name))
        return false;
    ++next;
    if (next[0] == L'/' && next[1] == L'/') {
        if (m_schemeIndex == KelUrlScheme::Mailto)
            return false;
        next += 2;
    } else if (next[0] == L'/') {
        return true;
    }
    hasAuthority = m_schemeIndex != KelUrlScheme::File;
    return true;
}

bool CKelUrl::CrackUserInfo(const wchar_t*& next) {
    const wchar_t* scan = next;
    const CKelString user = TakeUntil(scan, L":@/?#");
    CKelString password;
    if (*scan == L':' && StartsWithPassword(scan + 1))
        password = TakeUntil(++scan, L"@");
    if (*scan != L'@')
        return true;
    next = scan + 1;
    return SetUser(user) && SetPassword(password);
}

bool CKelUrl::CrackHostAndPort(const wchar_t*& next) {
    if (!*next)
        return true;
    if (!SetHost(TakeUntil(next, L":@/?#")))
        return false;
    if (*next == L':') {
        const CKelString digits = TakeUntil(++next, L"@/?#");
        const int32_t port = KelStrToL(digits, nullptr, 10);
        // Whatever else follows the port would be lost.
        if (digits.GetLength() > kMaxPortLength || wcsspn(digits, L"0123456789") != digits.GetView().size() ||
            port > UINT16_MAX)
            return false;
        m_port = HasPort(m_schemeIndex) ? static_cast<uint16_t>(port) : 0;
    }
    return *next != L'@';
}

bool CKelUrl::CrackPathAndExtra(const wchar_t* next) {
    const CKelString path = TakeUntil(next, m_schemeIndex == KelUrlScheme::File ? L"" : L"?#");
    return (path.IsEmpty() || SetPath(path)) && (!*next || SetExtra(next));
}
