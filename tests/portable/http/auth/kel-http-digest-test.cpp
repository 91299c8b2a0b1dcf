// The Digest header line. Hashes that are not published ones were computed with Python's hashlib.
#include "portable/http/auth/kel-http-digest.h"

#include "tests/portable/http/auth/challenges.h"

TEST_CASE("without qop the response is that of RFC 2069's example") {
    CKelHttpDigestState digest;
    bool stale = true;
    digest.SetChallenge(ChallengesOf(R"(Digest realm="testrealm@host.com", nonce="dcd98b7102dd2f0e8b11d0f600bfb0c093",)"
                                     R"(opaque="5ccc069c403ebaf9f0171e9517f40e41")"),
                        L"Mufasa", L"CircleOfLife", stale);
    CHECK_FALSE(stale);
    CHECK(digest.MakeAuthorization("GET", "/dir/index.html", L"Mufasa") ==
          R"(Authorization: Digest username="Mufasa",realm="testrealm@host.com",uri="/dir/index.html",algorithm=MD5,)"
          R"(nonce="dcd98b7102dd2f0e8b11d0f600bfb0c093",opaque="5ccc069c403ebaf9f0171e9517f40e41",)"
          R"(response="1949323746fe6a43ef61f9606e7febea")"
          "\r\n");
}

TEST_CASE("with qop each use of a nonce is counted, and a new challenge starts afresh") {
    const struct {
        const char* challenge;  // null keeps the last one
        bool stale;
        const char* algorithm;
        const char* count;
        const char* response;
    } steps[] = {
        {"Digest realm=r,nonce=n,qop=auth-int,algorithm=md5-sess,stale=TRUE", true, "MD5-sess", "00000001",
         "592ceecc0677c2a6af04569f56761a0f"},
        {"Digest realm=r,nonce=n,qop=\"auth,auth-int\",stale=false", false, "MD5", "00000001",
         "2a46fc82c6198040a8a37253ef6d2598"},
        {nullptr, false, "MD5", "00000002", "6a04ec7059e6d6e271d76e0bc9549710"},
    };
    const CKelString user = L"J\u00FCrgen";
    CKelHttpDigestState digest;
    for (const auto& step : steps) {
        bool stale = false;
        if (step.challenge)
            digest.SetChallenge(ChallengesOf(step.challenge), user, L"p\u00E4ss", stale);
        CHECK(stale == step.stale);
        CHECK(digest.MakeAuthorization("POST", "/a?b", user) ==
              KelFormat("Authorization: Digest username=\"J\xC3\xBCrgen\",realm=\"r\",uri=\"/a?b\",algorithm=%s,"
                        "nonce=\"n\",cnonce=\"297d7981\",qop=auth,nc=%s,response=\"%s\"\r\n",
                        step.algorithm, step.count, step.response));
    }
}

TEST_CASE("no value leaves its quotes or its line") {
    const CKelString user = L"a\",b=\"\\\r\nEvil: 1";
    CKelHttpDigestState digest;
    bool stale = false;
    digest.SetChallenge(ChallengesOf("Digest realm=\"r\\\",nonce=\"n\r\n\",opaque=o\\"), user, L"p", stale);
    const CKelStringA line = digest.MakeAuthorization("GET", "/\"", user);
    CHECK(line.Left(line.Find(",response=")) ==
          R"(Authorization: Digest username="a\",b=\"\\%0D%0AEvil: 1",realm="r\\",uri="/\"",algorithm=MD5,)"
          R"(nonce="n%0D%0A",opaque="o\\")");
}
