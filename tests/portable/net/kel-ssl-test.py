"""TLS servers for kel-ssl-test.cpp: Apache, scripted ones with odd certificates and odd endings, and ones that ask for
a client certificate and tell what they got."""

import contextlib
import socket
import ssl
import struct
import sys
import threading
import warnings

from peers import Apache, Authority, run_test, serve_each


def converse(context, connection):
    """Answers one line, which says how the connection is to end, with the server name that the client sent."""
    with contextlib.suppress(OSError), context.wrap_socket(connection, server_side=True) as tls:
        ending = tls.recv(100).strip()
        tls.sendall(f"{getattr(tls, 'asked_for', None)}\n".encode())
        tls.recv(1)
        if ending == b"notify":
            tls.unwrap()
        elif ending == b"reset":
            tls.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
        elif ending == b"stall":
            tls.recv(1)
        elif ending == b"deaf":
            threading.Event().wait()


def serve(context, drop_every_other=False):
    context.sni_callback = lambda tls, name, _: setattr(tls, "asked_for", name)
    listener = socket.create_server(("127.0.0.1", 0))

    def accept():
        while True:
            if drop_every_other:
                listener.accept()[0].close()
            threading.Thread(target=converse, args=(context, listener.accept()[0]), daemon=True).start()

    threading.Thread(target=accept, daemon=True).start()
    return listener.getsockname()[1]


def end_after_hello(connection, reset):
    """Reads the ClientHello's record, then resets the connection or closes it."""
    with connection:
        header = connection.recv(5, socket.MSG_WAITALL)
        connection.recv(struct.unpack("!3xH", header)[0], socket.MSG_WAITALL)
        if reset:
            connection.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))


def ask_for_certificate(context, issuer, version):
    """Asks for a client certificate from `issuer` and keeps a line a connection: the name on the certificate that it
    got, "none" or "refused". A connection that does not begin with TLS is sent these lines. Connections are served
    one at a time, so that the lines tell of every connection before."""
    context.verify_mode = ssl.CERT_OPTIONAL
    context.load_verify_locations(issuer.root)
    context.minimum_version = context.maximum_version = version
    # A ticket sent after the handshake would fail on a connection that the client has closed by then.
    context.num_tickets = 0
    heard = []
    listener = socket.create_server(("127.0.0.1", 0))

    def accept():
        while True:
            with listener.accept()[0] as connection:
                if connection.recv(1, socket.MSG_PEEK) != b"\x16":
                    connection.recv(1)
                    connection.sendall("".join(heard).encode())
                    continue
                try:
                    with context.wrap_socket(connection, server_side=True) as tls:
                        certificate = tls.getpeercert()
                        heard.append(dict(name[0] for name in certificate["subject"])["commonName"] + "\n"
                                     if certificate else "none\n")
                except OSError:
                    heard.append("refused\n")

    threading.Thread(target=accept, daemon=True).start()
    return listener.getsockname()[1]


def outdated(context):
    warnings.simplefilter("ignore", DeprecationWarning)
    context.set_ciphers("DEFAULT:@SECLEVEL=0")
    context.minimum_version = context.maximum_version = ssl.TLSVersion.TLSv1_1
    return context


with Authority() as authority, Authority("Stranger") as stranger, Apache(authority) as apache:
    keyless = authority.folder / "keyless.pem"
    keyless.write_text(apache.client_certificate.read_text().partition("-----BEGIN PRIVATE")[0])
    asking = {}
    for version, suffix in ((ssl.TLSVersion.TLSv1_2, "TLS12"), (ssl.TLSVersion.TLSv1_3, "TLS13")):
        for name, context in (("GOOD", authority.server_context()), ("STRANGER", stranger.server_context()),
                              ("WRONG_NAME", authority.server_context(common_name="other.test",
                                                                      names=["DNS:other.test"]))):
            asking[f"ASKING_{name}_{suffix}"] = ask_for_certificate(context, authority, version)
    sys.exit(run_test({
        **apache.environment(),
        "GOOD": serve(authority.server_context()),
        "FLAKY": serve(authority.server_context(), drop_every_other=True),
        "WILDCARD": serve(authority.server_context(common_name="cn.test", names=["DNS:*.site.test", "DNS:a*.b.test"])),
        "COMMON_NAME": serve(authority.server_context(common_name="cn.test", names=[])),
        "EXPIRED": serve(authority.server_context(days=-1)),
        "STRANGER": serve(stranger.server_context()),
        "OUTDATED": serve(outdated(authority.server_context())),
        "RESET_AFTER_HELLO": serve_each(lambda connection: end_after_hello(connection, reset=True)),
        "CLOSED_AFTER_HELLO": serve_each(lambda connection: end_after_hello(connection, reset=False)),
        **asking,
        "KEYLESS_CERTIFICATE": keyless,
        "STRANGE_CLIENT_CERTIFICATE": stranger.issue_client(),
        "ELLIPTIC_CERTIFICATE": authority.issue(),
    }, trusted=authority.root))
