"""Apache with TLS for kel-http-wininet-secrets-test.cpp, with a page that sets a Secure cookie."""

import sys

from peers import Apache, Authority, run_test

PAGES = """
<Location /relative>
    Redirect 302 /echo
    Header always set Location "/echo?a=%%26"
</Location>
<Location /echo/secure-cookie>
    Header always set Set-Cookie "s=1; Secure; Path=/"
</Location>
"""

with Authority("Installed Root") as authority, Apache(authority, PAGES) as apache:
    sys.exit(run_test({**apache.environment(), "TRUSTED_ROOT": authority.root}))
