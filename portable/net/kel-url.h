// One URL in a record of fixed size, and the percent-escaping of URL texts.
#pragma once

#include <cstdint>

#include "portable/text/kel-string.h"

// The rows of g_urlSchemes.
enum class KelUrlScheme : int32_t { Unknown = -1, Ftp, Gopher, Http, Https, File, News, Mailto, Socks };

struct KelUrlSchemeRow {
    const wchar_t* name;
    uint32_t length;
    uint16_t defaultPort;
};

extern const KelUrlSchemeRow g_urlSchemes[8];

// 0 for a scheme without a port and for one outside the table.
uint16_t KelGetDefaultPort(KelUrlScheme scheme);

class CKelUrl {
public:
    CKelUrl() { Reset(); }

    void Reset();

    // Fields that `text` does not supply keep what they held: Reset first. A failure resets the record.
    [[nodiscard]] bool Crack(const wchar_t* text);

    // These two also set the scheme's default port. A name outside the table is stored as KelUrlScheme::Unknown.
    bool SetScheme(KelUrlScheme scheme);
    bool SetSchemeByName(const wchar_t* name);
    // A text that does not fit, and a password without a user, give false and leave the field as it was.
    bool SetHost(const wchar_t* host) { return m_host.Set(host); }
    bool SetUser(const wchar_t* user) { return m_user.Set(user); }
    bool SetPassword(const wchar_t* password);
    bool SetPath(const wchar_t* path) { return m_path.Set(path); }
    bool SetExtra(const wchar_t* extra) { return m_extra.Set(extra); }

    KelUrlScheme GetScheme() const { return m_schemeIndex; }
    const wchar_t* GetSchemeName() const { return m_scheme.text; }  // in the caller's spelling
    const wchar_t* GetHost() const { return m_host.text; }
    const wchar_t* GetUser() const { return m_user.text; }
    const wchar_t* GetPassword() const { return m_password.text; }
    const wchar_t* GetPath() const { return m_path.text; }    // may be empty
    const wchar_t* GetExtra() const { return m_extra.text; }  // from the '?' or '#' on
    uint16_t GetPort() const { return m_port; }

    uint32_t GetSchemeLength() const { return m_scheme.length; }
    uint32_t GetHostLength() const { return m_host.length; }
    uint32_t GetUserLength() const { return m_user.length; }
    uint32_t GetPasswordLength() const { return m_password.length; }
    uint32_t GetPathLength() const { return m_path.length; }
    uint32_t GetExtraLength() const { return m_extra.length; }

private:
    template <uint32_t kCapacity>
    struct Field {
        wchar_t text[kCapacity + 1];
        uint32_t length;

        bool Set(const wchar_t* value) { return Store(value, text, kCapacity, length); }
    };

    static bool Store(const wchar_t* value, wchar_t* field, uint32_t capacity, uint32_t& length);

    // Each advances `next` over what it has taken.
    bool CrackScheme(const wchar_t*& next, bool& hasAuthority);
    bool CrackUserInfo(const wchar_t*& next);
    bool CrackHostAndPort(const wchar_t*& next);
    bool CrackPathAndExtra(const wchar_t* next);

    Field<32> m_scheme;
    Field<256> m_host;
    Field<128> m_user;
    Field<128> m_password;
    Field<2048> m_path;
    Field<2048> m_extra;
    uint16_t m_port;
    KelUrlScheme m_schemeIndex;
};

enum KelUrlEscapeFlag : uint32_t {
    kKelUrlCopyAll = 0x02,
    kKelUrlDecodeFirst = 0x04,
    kKelUrlKeepDots = 0x08,
    kKelUrlSpacesOnly = 0x10,
    kKelUrlCopyExtra = 0x20,  // copies everything from the first '?' or '#' on
    kKelUrlEscapePercent = 0x40,
    kKelUrlPathMode = 0x80,           // lower-cases the scheme, turns backslashes and resolves dot segments
    kKelUrlPathWithoutScheme = 0x100  // turns backslashes before a scheme has been seen, too
};

bool KelUrlNeedsEscape(wchar_t unit);

// `count` (optional) receives the length that the result needs, without the terminator, whether or not it fits.
// After a false result `destination` holds a beginning of the text without a terminator.
bool KelUrlEscapeBuffer(const char* source, char* destination, uint32_t* count, uint32_t capacity, uint32_t flags);
CKelStringA KelUrlEscapeA(const CKelStringA& bytes);
// Without `utf8`, units above 255 become '?'.
CKelStringA KelUrlEscape(const CKelString& text, bool utf8);

// A '%' without a hexadecimal digit after it is dropped, unless another '%' follows. Each escape gives one character.
CKelStringA KelUrlUnescapeA(const CKelStringA& text);
CKelString UrlUnescape(const CKelString& text);
// Reads the unescaped bytes as UTF-8. Empty, after a non-fatal assertion, when they are not.
CKelString KelUrlUnescape(const CKelStringA& text);
