"""Apache with TLS, under a root that our own sockets trust and WinINet does not, tinyproxy before it, a TLS server of
our own that ends its answers at the record layer, or holds the line after a head that the client refuses, the same
refusing all handshakes but every second or every third, and proxies whose answer to CONNECT announces a body, or the
end of its connection. A client certificate from another root is one that Apache refuses."""

import contextlib
import functools
import itertools
import queue
import socket
import ssl
import sys
import threading
import time

from peers import Apache, Authority, Tinyproxy, run_test, serve_each

BODY = bytes(i % 251 for i in range(16000))  # one record
REFUSED = {b"gzip": b"Transfer-Encoding: gzip\r\n", b"length": b"Content-Length: abc\r\n"}
HANDSHAKE_FAILURE = bytes([21, 3, 3, 0, 2, 2, 40])  # a record that holds a fatal alert
PATIENCE = 10  # seconds: far longer than a client that hangs up at once takes, and far shorter than its time-out
verdicts = queue.Queue()


class RecordLayer:
    """TLS on a plain socket, so that the bytes of a record can be sent in part."""

    def __init__(self, context, connection):
        self.connection = connection
        self.incoming, self.outgoing = ssl.MemoryBIO(), ssl.MemoryBIO()
        self.tls = context.wrap_bio(self.incoming, self.outgoing, server_side=True)
        self.run(self.tls.do_handshake)

    def run(self, step):
        while True:
            try:
                return step()
            except ssl.SSLWantReadError:
                self.send()
                received = self.connection.recv(65536)
                if not received:
                    raise ConnectionError("closed during TLS")
                self.incoming.write(received)

    def send(self, count=None):
        records = self.outgoing.read()
        self.connection.sendall(records[:count])

    def write(self, data, count=None):
        self.tls.write(data)
        self.send(count)

    def read_head(self):
        head = b""
        while b"\r\n\r\n" not in head:
            head += self.run(lambda: self.tls.read(65536))
        return head


def hangs_up(connection):
    """Whether the client ends the connection before the server's patience runs out."""
    deadline = time.monotonic() + PATIENCE
    try:
        while (left := deadline - time.monotonic()) > 0:
            connection.settimeout(left)
            if not connection.recv(65536):
                return True
    except TimeoutError:
        return False
    except OSError:
        return True
    return False


def answer(context, connection):
    """The path of the request says how the answer, a body without a length, ends: "/notify", "/close", or "/cut-N"
    after the first N bytes of the body's record. After "/held-gzip" or "/held-length" the line is held open, and the
    next "/verdict" tells whether the client hung up."""
    with contextlib.suppress(OSError, ConnectionError), connection:
        layer = RecordLayer(context, connection)
        ending, _, rest = layer.read_head().split(b" ")[1].strip(b"/").partition(b"-")
        if ending == b"held":
            layer.write(b"HTTP/1.1 200 OK\r\n" + REFUSED[rest] + b"\r\n" + BODY)
            verdicts.put(b"hung up" if hangs_up(connection) else b"held")
            return
        layer.write(b"HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n")
        if ending == b"verdict":
            layer.write(verdicts.get(timeout=2 * PATIENCE))
            return
        layer.write(BODY, int(rest) if rest else None)
        if ending == b"notify":
            with contextlib.suppress(ssl.SSLError):
                layer.tls.unwrap()
            layer.send()


def carry(source, sink):
    with contextlib.suppress(OSError):
        while data := source.recv(65536):
            sink.sendall(data)
        sink.shutdown(socket.SHUT_WR)


def tunnel(framing, connection):
    """Answers CONNECT with a 200 whose head has `framing` and no body after it, then carries the bytes both ways
    between the client and the port on loopback that the request names."""
    with contextlib.suppress(OSError), connection:
        head = b""
        while b"\r\n\r\n" not in head:
            if not (received := connection.recv(65536)):
                return
            head += received
        head, _, rest = head.partition(b"\r\n\r\n")
        port = int(head.split(b" ")[1].rpartition(b":")[2])
        with socket.create_connection(("127.0.0.1", port)) as target:
            connection.sendall(b"HTTP/1.1 200 Connection established\r\n" + framing + b"\r\n")
            target.sendall(rest)
            threading.Thread(target=carry, args=(target, connection), daemon=True).start()
            carry(connection, target)


def refuse(connection):
    """Reads the client's first record and answers it with a fatal alert, as a server does that takes none of its
    offers: the handshake fails, and not for an end of the connection."""
    with contextlib.suppress(OSError), connection:
        header = connection.recv(5, socket.MSG_WAITALL)
        connection.recv(int.from_bytes(header[3:5], "big"), socket.MSG_WAITALL)
        connection.sendall(HANDSHAKE_FAILURE)


def every(count, handle):
    """Hands every `count`th connection to `handle` and refuses the others, which a client makes one after another."""
    numbers = itertools.count(1)
    return lambda connection: (handle if next(numbers) % count == 0 else refuse)(connection)


with Authority() as authority, Authority("Stranger") as stranger, Apache(authority) as apache, Tinyproxy() as proxy:
    sys.exit(run_test({**apache.environment(), "PROXY_PORT": proxy.port, "PROXY_LOG": proxy.log,
                       "RECORD_ENDINGS_PORT": serve_each(functools.partial(answer, authority.server_context())),
                       "EVERY_SECOND_PORT": serve_each(every(2, functools.partial(answer, authority.server_context()))),
                       "EVERY_THIRD_PORT": serve_each(every(3, functools.partial(answer, authority.server_context()))),
                       "TUNNEL_LENGTH_PORT": serve_each(functools.partial(tunnel, b"Content-Length: 5\r\n")),
                       "TUNNEL_CHUNKS_PORT": serve_each(functools.partial(tunnel, b"Transfer-Encoding: chunked\r\n")),
                       "TUNNEL_CODING_PORT": serve_each(functools.partial(tunnel, REFUSED[b"gzip"])),
                       "TUNNEL_BAD_LENGTH_PORT": serve_each(functools.partial(tunnel, REFUSED[b"length"])),
                       "TUNNEL_CLOSE_PORT": serve_each(functools.partial(tunnel, b"Connection: close\r\n")),
                       "STRANGE_CLIENT_CERTIFICATE": stranger.issue_client()},
                      trusted=authority.root))
