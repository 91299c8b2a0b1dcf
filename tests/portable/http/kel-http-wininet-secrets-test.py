"""Apache with TLS, and tinyproxy before it, once open and once asking for Basic credentials, for
kel-http-wininet-secrets-test.cpp.

/ask-proxy answers 407 with a proxy's Basic challenge, as no sound server does, and names in X-Got-Proxy-Authorization
what it was given; /echo/secure-cookie sets a Secure cookie; /echo/fresh ends its connection, so that the next request
through a proxy opens a tunnel of its own. Each ASKING_SERVER_PORT is a TLS server of its own that answers as
/ask-proxy does, every request of a connection, without a body, so that each is a server that no earlier call
reached.
"""

import contextlib
import functools
import ssl
import sys

from peers import Apache, Authority, Tinyproxy, run_test, serve_each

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
</Location>
"""



def ask_as_proxy(context, connection):
    with contextlib.suppress(OSError, ssl.SSLError), context.wrap_socket(connection, server_side=True) as tls:
        unread = b""
        while True:
            while b"\r\n\r\n" not in unread:
                if not (received := tls.recv(65536)):
                    return
                unread += received
            head, _, unread = unread.partition(b"\r\n\r\n")
            given = [line.partition(b":")[2].strip() for line in head.split(b"\r\n")
                     if line.lower().startswith(b"proxy-authorization:")]
            tls.sendall(b"HTTP/1.1 407 Proxy Authentication Required\r\nProxy-Authenticate: Basic realm=\"p\"\r\n"
                        b"X-Got-Proxy-Authorization: " + b"".join(given[:1]) + b"\r\nContent-Length: 0\r\n\r\n")


with (Authority("Installed Root") as authority, Apache(authority, PAGES + ASK_PROXY) as apache, Tinyproxy() as proxy,
      Tinyproxy(basic=True) as asking):
    sys.exit(run_test({**apache.environment(), "TRUSTED_ROOT": authority.root, "PROXY_PORT": proxy.port,
                       "ASKING_PROXY_PORT": asking.port,
                       **{f"ASKING_SERVER_PORT_{n}": serve_each(functools.partial(ask_as_proxy,
                                                                                  authority.server_context()))
                          for n in (1, 2, 3)}}))
