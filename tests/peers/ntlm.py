"""A server or a proxy behind NTLM version 1, which has python3-ntlm-auth compute the responses that it expects."""

import base64
import contextlib
import http.server
import os
import select
import socket
import struct
import subprocess
import sys
import tempfile
import threading

from .daemon import PASSWORD, USER

DOMAIN = "TESTDOMAIN"

# MD4 is in OpenSSL's legacy provider, which only a process of its own can be sure to load.
_OPENSSL_CONF = """
openssl_conf = start
[start]
providers = providers
[providers]
default = on
legacy = on
[on]
activate = 1
"""

_RESPONSES = """
import sys
from ntlm_auth.compute_response import ComputeResponse
password, challenge = sys.argv[1], bytes.fromhex(sys.argv[2])
sys.stdout.buffer.write(ComputeResponse._get_LMv1_response(password, challenge) +
                        ComputeResponse._get_NTLMv1_response(password, challenge)[0])
"""


def _expected_responses(challenge):
    with tempfile.NamedTemporaryFile("w") as conf:
        conf.write(_OPENSSL_CONF)
        conf.flush()
        return subprocess.check_output([sys.executable, "-c", _RESPONSES, PASSWORD, challenge.hex()],
                                       env={**os.environ, "OPENSSL_CONF": conf.name})


def _challenge_message(challenge):
    name = DOMAIN.encode("utf-16-le")
    return struct.pack("<8sIHHII8s", b"NTLMSSP", 2, len(name), len(name), 32, 0x201, challenge) + name


def _answers(message, challenge):
    lm, nt, domain, user = (message[at:at + size] for size, _, at in struct.iter_unpack("<HHI", message[12:44]))
    names = domain.decode("utf-16-le"), user.decode("utf-16-le")
    return names == (DOMAIN, USER) and lm + nt == _expected_responses(challenge)


class _Connection(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    challenge = None

    def do_GET(self):
        body = self.rfile.read(int(self.headers["Content-Length"]))
        if self._admit():
            self._reply(200, body=f"{self.path} {len(body)}".encode())

    do_POST = do_GET

    def do_CONNECT(self):
        if not self._admit():
            return
        self.close_connection = True
        with socket.create_connection(("127.0.0.1", int(self.path.rpartition(":")[2]))) as server:
            self._reply(200)
            other = {self.connection: server, server: self.connection}
            with contextlib.suppress(OSError):
                while block := (ready := select.select(list(other), [], [])[0][0]).recv(65536):
                    other[ready].sendall(block)

    def handle_expect_100(self):
        """As real servers do, it refuses before it has the body."""
        if self._message()[8:9] == b"\3":
            return super().handle_expect_100()
        return self._admit()

    def log_message(self, *_):
        pass

    def _message(self):
        header = self.headers.get("Proxy-Authorization" if self.server.proxy else "Authorization", "")
        return base64.b64decode(header.removeprefix("NTLM "))

    def _admit(self):
        message = self._message()
        challenge, self.challenge = self.challenge, None
        if message.startswith(b"NTLMSSP\0\3\0\0\0") and challenge and _answers(message, challenge):
            return True
        offer = "NTLM"
        if message.startswith(b"NTLMSSP\0\1\0\0\0"):
            self.challenge = os.urandom(8)
            offer += " " + base64.b64encode(_challenge_message(self.challenge)).decode()
        status, header = (407, "Proxy-Authenticate") if self.server.proxy else (401, "WWW-Authenticate")
        self._reply(status, [(header, offer)], b"who are you?")
        return False

    def _reply(self, status, headers=(), body=b""):
        self.send_response(status)
        for name, value in [*headers, ("Content-Length", len(body))]:
            self.send_header(name, value)
        self.end_headers()
        self.wfile.write(body)


class NtlmPeer(http.server.ThreadingHTTPServer):
    """Admits USER of DOMAIN, and only on the connection that was given the challenge.

    It answers with the request's target and the size of its body. As a proxy it also opens tunnels to loopback.
    """

    def __init__(self, proxy=False):
        super().__init__(("127.0.0.1", 0), _Connection)
        self.proxy = proxy
        self.port = self.server_port

    def __enter__(self):
        threading.Thread(target=self.serve_forever, args=(0.05,), daemon=True).start()
        return self

    def __exit__(self, *_):
        self.shutdown()
        self.server_close()
