// The cookie jar of one connection: names and values. Of their attributes only Secure is kept, by the map they are in.
#pragma once

#include "portable/http/kel-http-fields.h"

// Where each site's cookies outlive a call. Empty, as this product leaves it, means nowhere. Read without a lock.
extern CKelString g_strHttpCookieFolder;

// Moves `position` past the token. ';' is a token by itself, and so is '=' with `splitAtEquals`.
CKelStringA KelHttpNextCookieToken(const CKelStringA& text, int& position, bool splitAtEquals, bool& ended);

// `text` is the "set-cookie" header of a response: its lines joined by kKelHttpSetCookieSeparator, each of them one
// cookie, its first pair, followed by that cookie's attributes. Sets `changed` when a value differs from the jar's, and
// never clears it.
void KelHttpParseSetCookie(const CKelStringA& text, CKelHttpFields& jar, bool& changed);
