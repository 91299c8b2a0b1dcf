"""Apache with TLS, and tinyproxy before it, once open and once asking for Basic credentials, for
kel-http-wininet-secrets-test.cpp.

/ask-proxy answers 407 with a proxy's Basic challenge, as no sound server does, and names in X-Got-Proxy-Authorization
what it was given; /echo/secure-cookie sets a Secure cookie. Both /ask-proxy and /echo/fresh end their connection, so
that the next request through a proxy opens a tunnel of its own.
"""

import sys

from peers import Apache, Authority, Tinyproxy, run_test

PAGES = """
<Location /relative>
    Redirect 302 /echo
    Header always set Location "/echo?a=%%26"
</Location>
<Location /echo/fresh>
    Header always set Connection close
</Location>
<Location /echo/secure-cookie>
    Header always set Set-Cookie "s=1; Secure; Path=/"
</Location>
"""

ASK_PROXY = """
Redirect 407 /ask-proxy
<Location /ask-proxy>
    Header always set Proxy-Authenticate "Basic realm=\\"p\\""
    Header always set X-Got-Proxy-Authorization "expr=%{req:Proxy-Authorization}"
    Header always set Connection close
</Location>
"""

with (Authority("Installed Root") as authority, Apache(authority, PAGES + ASK_PROXY) as apache, Tinyproxy() as proxy,
      Tinyproxy(basic=True) as asking):
    sys.exit(run_test({**apache.environment(), "TRUSTED_ROOT": authority.root, "PROXY_PORT": proxy.port,
                       "ASKING_PROXY_PORT": asking.port}))
