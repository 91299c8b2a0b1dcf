// Challenges as the parser gives them.
#pragma once

#include "portable/http/auth/kel-http-challenge.h"
#include "tests/support/test.h"

inline CKelHttpChallenges ChallengesOf(const CKelStringA& header) {
    CKelHttpChallenges challenges;
    KelAuthMethod chosen = KelAuthMethod::None;
    KelResult code = KelResult::Ok;
    CKelString text;
    REQUIRE(KelHttpParseAuthHeader(header, challenges, chosen, code, text));
    return challenges;
}
