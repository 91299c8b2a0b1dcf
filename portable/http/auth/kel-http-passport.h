// Passport 1.4: signs in at an outside service, for a ticket that the challenging server accepts.
#pragma once

#include "portable/http/auth/kel-http-challenge.h"

// Makes two HTTPS requests, to the nexus and to the login server that it names. `method` and `url` are those of the
// challenged request. `line` becomes the whole Authorization line.
[[nodiscard]] bool KelHttpPassportLogin(const CKelHttpChallenges& challenges, bool useProxy, const CKelString& userName,
                                        const CKelString& password, const CKelStringA& method, const CKelStringA& url,
                                        CKelStringA& line, KelResult& code, CKelString& text);
