"""Apache with TLS, whose answers under TLS set the cookie that the request names in X-Set-Cookie."""

import sys

from peers import Apache, Authority, run_test

SET_COOKIE = """
Header always set Set-Cookie "expr=%{req:X-Set-Cookie}" "expr=-n %{req:X-Set-Cookie} && %{HTTPS} == 'on'"
"""

with Authority() as authority, Apache(authority, SET_COOKIE) as apache:
    sys.exit(run_test(apache.environment(), trusted=authority.root))
