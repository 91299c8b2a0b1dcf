"""Apache with TLS, and tinyproxy before it, once open and once asking for Basic credentials, for
kel-http-wininet-secrets-test.cpp.

/ask-proxy answers 407 with a proxy's Basic challenge, as no sound server does, and names in X-Got-Proxy-Authorization
what it was given; /echo/secure-cookie sets a Secure cookie; /echo/fresh ends its connection, so that the next request
through a proxy opens a tunnel of its own. Each ASKING_SERVER_PORT is a TLS server of its own that answers as
/ask-proxy does, every request of a connection, without a body, so that each is a server that no earlier call
reached. TUNNEL_ONCE_PROXY_PORT opens one tunnel, to a TLS server that asks for Basic credentials and then closes
the connection, and answers every later CONNECT with a 401 of its own, whose reason names the Authorization that it was
given.
"""

import contextlib
import functools
import itertools
import socket
import ssl
import sys
import threading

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


def ask_and_close(context, connection):
    with contextlib.suppress(OSError, ssl.SSLError), context.wrap_socket(connection, server_side=True) as tls:
        while b"\r\n\r\n" not in tls.recv(65536):
            pass
        tls.sendall(b"HTTP/1.1 401 Who\r\nWWW-Authenticate: Basic realm=\"s\"\r\nConnection: close\r\n"
                    b"Content-Length: 0\r\n\r\n")


def relay(source, target):
    with contextlib.suppress(OSError):
        while received := source.recv(65536):
            target.sendall(received)
    with contextlib.suppress(OSError):
        target.shutdown(socket.SHUT_WR)


def tunnel_once_then_ask(server_port, connections, connection):
    with connection:
        head = b""
        while b"\r\n\r\n" not in head:
            if not (received := connection.recv(65536)):
                return
            head += received
        if next(connections):
            given = [line.partition(b":")[2].strip() for line in head.split(b"\r\n")
                     if line.lower().startswith(b"authorization:")]
            connection.sendall(b"HTTP/1.1 401 Given " + (b"".join(given[:1]) or b"none") +
                               b"\r\nWWW-Authenticate: Basic realm=\"p\"\r\nContent-Length: 0\r\n\r\n")
            return
        with socket.create_connection(("127.0.0.1", server_port)) as server:
            connection.sendall(b"HTTP/1.1 200 Connection established\r\n\r\n")
            back = threading.Thread(target=relay, args=(server, connection))
            back.start()
            relay(connection, server)
            back.join()


with (Authority("Installed Root") as authority, Apache(authority, PAGES + ASK_PROXY) as apache, Tinyproxy() as proxy,
      Tinyproxy(basic=True) as asking):
    sys.exit(run_test({**apache.environment(), "TRUSTED_ROOT": authority.root, "PROXY_PORT": proxy.port,
                       "ASKING_PROXY_PORT": asking.port,
                       **{f"ASKING_SERVER_PORT_{n}": serve_each(functools.partial(ask_as_proxy,
                                                                                  authority.server_context()))
                          for n in (1, 2, 3)},
                       "TUNNEL_ONCE_PROXY_PORT": serve_each(functools.partial(
                           tunnel_once_then_ask,
                           serve_each(functools.partial(ask_and_close, authority.server_context())),
                           itertools.chain([False], itertools.repeat(True))))}))
