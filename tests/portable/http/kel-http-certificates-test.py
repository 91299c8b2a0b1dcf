"""TLS servers for kel-http-certificates-test.cpp, under a root that both transports trust. Each writes the request
lines that it hears to the file HEARD and answers them with a 200."""

import contextlib
import sys
import tempfile
from pathlib import Path

from peers import Authority, run_test, serve_each


def answer(context, connection, heard):
    with contextlib.suppress(OSError), context.wrap_socket(connection, server_side=True) as tls:
        head = b""
        while b"\r\n\r\n" not in head:
            received = tls.recv(65536)
            if not received:
                return
            head += received
        with heard.open("ab") as log:
            log.write(head.partition(b"\r\n")[0] + b"\n")
        tls.sendall(b"HTTP/1.1 200 OK\r\nContent-Length: 5\r\nConnection: close\r\n\r\nheard")


def serve(context, heard):
    return serve_each(lambda connection: answer(context, connection, heard))


with Authority("Installed Root") as authority, Authority("Stranger") as stranger, Authority("localhost") as alone, \
        tempfile.TemporaryDirectory(prefix="tw-heard-") as folder:
    heard = Path(folder, "heard")
    heard.touch()
    sys.exit(run_test({
        "TRUSTED_ROOT": authority.root,
        "HEARD": heard,
        "GOOD": serve(authority.server_context(), heard),
        "WRONG_NAME": serve(authority.server_context(common_name="other.test", names=["DNS:other.test"]), heard),
        "EXPIRED": serve(authority.server_context(days=-1), heard),
        "STRANGER": serve(stranger.server_context(), heard),
        "SELF_SIGNED": serve(alone.self_signed_context(), heard),
    }, trusted=authority.root))
