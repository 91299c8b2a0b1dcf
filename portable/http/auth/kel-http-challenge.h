// Reads the challenges of a "www-authenticate" or "proxy-authenticate" header, and chooses the method to answer with.
#pragma once

#include "portable/http/kel-http-fields.h"

enum class KelAuthMethod : int32_t { None = 0, Basic = 1, Digest = 2, Ntlm = 3, Passport = 6 };

struct CKelHttpAuthChallenge {
    // Empty when the challenge has none of that name. Case matters.
    CKelStringA GetParameter(const char* name) const;

    CKelStringA method;  // in lower case
    CKelStringA value;   // the token after "ntlm", "negotiate" or "kerberos"
    CKelHttpFields parameters;
};

// By the method's name in lower case.
using CKelHttpChallenges = CKelMap<CKelStringA, CKelHttpAuthChallenge>;

// A copy of the method's challenge, or an empty one.
CKelHttpAuthChallenge KelHttpGetChallenge(const CKelHttpChallenges& challenges, KelAuthMethod method);

// Moves `position` past the token. A quoted token loses its quotes, and knows no escapes. `ended` says that no token
// was left.
CKelStringA KelHttpNextAuthToken(const CKelStringA& header, int& position, bool splitAtEquals, bool& ended);

// ';' separates challenges, as it does the repeated headers of a response. Digest is chosen before NTLM, Basic and
// Passport; a header with none of them succeeds with no method. A failure leaves the challenges read so far.
[[nodiscard]] bool KelHttpParseAuthHeader(const CKelStringA& header, CKelHttpChallenges& challenges,
                                          KelAuthMethod& chosen, KelResult& code, CKelString& text);
