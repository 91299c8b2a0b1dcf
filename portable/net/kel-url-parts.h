// A URL text of any length taken apart into strings, and the forms of host and program that site keys know.
#pragma once

#include <cstdint>

#include "portable/text/kel-string.h"

enum class UrlSchemeId : int32_t { Other = 0, Http = 1, Https = 2, Ftp = 3, Ftps = 4, File = 5, MozProxy = 6 };
enum class UrlSchemeKind : int32_t { Other = 0, Web = 1, Ftp = 2, File = 3 };

// A text without a scheme is all path, unless one of the first two options asks for its host.
struct UrlSplitOptions {
    const wchar_t* defaultScheme = nullptr;  // the scheme text for a host without one; id and kind stay Other
    bool hostlessIsPath = false;             // without a scheme, a first part that has no '.' is not a host
    bool unescape = false;                   // up to the first ';', '?' or '#'
    bool unescapeAll = false;                // with `unescape`: beyond it too
};

struct CUrlParts {
    static constexpr int32_t kNoPort = -1;

    void Reset() { *this = {}; }
    void SetScheme(const CKelString& name);
    // Only web and ftp URLs have an authority; of others, all that follows "://" is the path.
    [[nodiscard]] bool Split(const CKelString& url, const UrlSplitOptions& options = {});

    UrlSchemeId schemeId = UrlSchemeId::Other;
    UrlSchemeKind schemeKind = UrlSchemeKind::Other;
    CKelString scheme;
    CKelString user;
    CKelString password;
    CKelString host;
    int32_t port = kNoPort;
    // These four are without the character that opens them.
    CKelString path;
    CKelString parameters;
    CKelString query;
    CKelString fragment;
    bool unescaped = false;
    bool split = false;
};

// Splits and unescapes; then lower-cases the host, calls 127.0.0.1 "localhost" and fills in port 80.
[[nodiscard]] bool SplitHostUrl(const CKelString& url, CUrlParts& parts, bool& isIpLiteral);

// Takes the text from `position` up to the first of `delimiters`, or to the end (`delimiter` is then 0), and moves past
// it. False when `required` is not 0 and is not what ends the token.
bool UrlNextToken(const wchar_t* delimiters, const CKelString& text, wchar_t required, int& position, CKelString& token,
                  wchar_t& delimiter);

// These go by the characters and the number of groups only: "1.2" and "cafe" pass.
bool IsIPv4Literal(const wchar_t* units, int count);
bool IsIPv6Literal(const CKelString& text);
bool IsIPLiteral(const CKelString& text);

// The program's name in an "exe://" URL. `rest` receives what follows the name's '/'.
[[nodiscard]] bool GetExeFromUrl(const CKelString& url, CKelString& name, CKelString* rest = nullptr);
