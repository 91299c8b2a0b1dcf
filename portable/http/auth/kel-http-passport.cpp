// The two requests of a Passport sign-in.
#include "portable/http/auth/kel-http-passport.h"

#include "portable/http/kel-http.h"
#include "portable/net/kel-url.h"
#include "tw-settings.h"

namespace {

constexpr char kLineStart[] = "Authorization: Passport1.4 ";
constexpr const char* kEchoedParameters[] = {"ct", "rver", "wp", "id", "ru", "lc"};
constexpr int kShortestTicket = 20;

// The login server may send the sign-in on to another one.
bool Get(const CKelString& url, bool useProxy, CKelHttpTransaction& transaction, KelResult& code, CKelString& text) {
    CKelHttpRequestOptions options;
    options.url = url;
    options.secretsFollowTls = true;
    options.useCookies = true;
    options.keepCookiesInFiles = true;
    options.useProxy = useProxy;
    return KelHttpPerform(transaction, options, "GET", nullptr, code, text);
}

CKelString LoginUrlIn(const CKelStringA& fields) {
    const int name = fields.Find("DALogin");
    const int equals = name < 0 ? -1 : fields.Find('=', name);
    const std::string_view rest = equals < 0 ? std::string_view("") : fields.GetView().substr(equals + 1);
    return L"https://" + CKelString(CKelStringA(rest.substr(0, rest.find(','))));
}

// The fields have no quotes, so a comma would start another field, and a control character another line or, as DEL
// does, have the line refused.
CKelStringA AsField(const CKelStringA& value) {
    constexpr char kDelete = 0x7F;
    CKelStringA field;
    for (const char byte : value.GetView()) {
        if (byte == ',' || static_cast<unsigned char>(byte) < ' ' || byte == kDelete)
            field.AppendFormat("%%%02X", byte);
        else
            field += byte;
    }
    return field;
}

CKelStringA SignInLine(const CKelHttpAuthChallenge& challenge, const CKelString& userName, const CKelString& password,
                       const CKelStringA& method, const CKelStringA& url) {
    CKelStringA line = kLineStart;
    line += "sign-in=" + AsField(KelUrlEscape(userName, true)) + ",pwd=" + AsField(KelUrlEscape(password, true));
    line += ",OrgVerb=" + method + ",OrgUrl=" + url;
    for (const char* name : kEchoedParameters)
        line.AppendFormat(",%s=%s", name, AsField(challenge.GetParameter(name)).GetString());
    return line + "\r\n";
}

}  // namespace

bool KelHttpPassportLogin(const CKelHttpChallenges& challenges, bool useProxy, const CKelString& userName,
                          const CKelString& password, const CKelStringA& method, const CKelStringA& url,
                          CKelStringA& line, KelResult& code, CKelString& text) {
    CKelHttpTransaction nexus;
    if (!Get(kPassportNexusUrl, useProxy, nexus, code, text))
        return false;

    CKelHttpTransaction login;
    login.headerLines =
        SignInLine(KelHttpGetChallenge(challenges, KelAuthMethod::Passport), userName, password, method, url);
    if (!Get(LoginUrlIn(nexus.GetHeader("passporturls")), useProxy, login, code, text))
        return KelFail(code, text, KelResult::Protocol, L"Passport auth error: " + text);

    const CKelStringA answer = login.GetHeader("authentication-info");
    const int start = answer.Find("from-PP");
    if (start < 0)
        return KelFail(code, text, KelResult::Protocol, L"Bad from-PP: " + CKelString(answer));
    const CKelStringA ticket = answer.Mid(start);
    if (ticket.GetLength() < kShortestTicket)
        return KelFail(code, text, KelResult::Protocol, L"Passport auth bad: " + CKelString(ticket));
    line = kLineStart + ticket + "\r\n";
    return true;
}
