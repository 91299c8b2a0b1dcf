"""A certificate authority that lives for one test."""

import ssl
import subprocess
import tempfile
from pathlib import Path

_KEYS = {"rsa": ["-newkey", "rsa:2048"], "ec": ["-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256"]}


def _openssl(*arguments, given=None):
    done = subprocess.run(["openssl", *map(str, arguments)], input=given, capture_output=True, check=False)
    if done.returncode != 0:
        raise RuntimeError(done.stderr.decode())
    return done.stdout


class Authority:
    """`root` is the PEM file to trust. Everything issued is one PEM file: the certificate, then its key."""

    def __init__(self, name="Test Root"):
        self._folder = tempfile.TemporaryDirectory(prefix="tw-authority-")
        self.folder = Path(self._folder.name)
        self.root = self.folder / "root.pem"
        self._key = self.folder / "root.key"
        self._serial = 0
        _openssl("req", "-x509", *_KEYS["ec"], "-nodes", "-subj", f"/CN={name}", "-days", 2,
                 "-keyout", self._key, "-out", self.root)

    def __enter__(self):
        return self

    def __exit__(self, *_):
        self._folder.cleanup()

    def issue(self, common_name="localhost", names=("DNS:localhost", "IP:127.0.0.1"), days=2, key="ec"):
        """`names` are the alternative names, if any. With `days` below 0 the certificate has expired."""
        self._serial += 1
        path = self.folder / f"{self._serial}.pem"
        alternatives = ["-addext", "subjectAltName=" + ",".join(names)] if names else []
        request = _openssl("req", "-new", *_KEYS[key], "-nodes", "-subj", f"/CN={common_name}", *alternatives,
                           "-keyout", path)
        certificate = _openssl("x509", "-req", "-CA", self.root, "-CAkey", self._key, "-set_serial", self._serial,
                               "-days", days, "-copy_extensions", "copy", given=request)
        path.write_bytes(certificate + path.read_bytes())
        return path

    def issue_client(self, common_name="Test Client"):
        return self.issue(common_name, names=(), key="rsa")

    def server_context(self, **certificate):
        """For a scripted TLS server. The arguments are those of issue()."""
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(self.issue(**certificate))
        return context

    def self_signed_context(self):
        """For a scripted TLS server whose certificate is the root itself."""
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(self.root, self._key)
        return context
