"""Apache with TLS for kel-http-wininet-secrets-test.cpp."""

import sys

from peers import Apache, Authority, run_test

RELATIVE = """
<Location /relative>
    Redirect 302 /echo
    Header always set Location "/echo?a=%%26"
</Location>
"""

with Authority("Installed Root") as authority, Apache(authority, RELATIVE) as apache:
    sys.exit(run_test({**apache.environment(), "TRUSTED_ROOT": authority.root}))
