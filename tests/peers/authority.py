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


def _element(der, at):
    """The content of the DER element that starts at `at`, and where the next one starts."""
    length, at = der[at + 1], at + 2
    if length & 0x80:
        count = length & 0x7F
        length, at = int.from_bytes(der[at:at + count], "big"), at + count
    return der[at:at + length], at + length


def _wine_accepts(pem):
    """Wine's crypt32 refuses an ECDSA signature whose r or s is shorter than the curve's 32 bytes, which one signature
    in 128 is: WinINet would then refuse a certificate that it should trust."""
    certificate, _ = _element(ssl.PEM_cert_to_DER_cert(pem.decode()), 0)
    _, at = _element(certificate, 0)  # the signed part
    _, at = _element(certificate, at)  # the algorithm
    signature, _ = _element(certificate, at)
    numbers, _ = _element(signature, 1)  # after the count of unused bits
    r, at = _element(numbers, 0)
    s, _ = _element(numbers, at)
    return all(len(number.lstrip(b"\0")) == 32 for number in (r, s))


def _signed(*arguments, given=None):
    """The PEM certificate that openssl makes with `arguments`, signed again until Wine accepts its signature."""
    while not _wine_accepts(certificate := _openssl(*arguments, given=given)):
        pass
    return certificate


class Authority:
    """`root` is the PEM file to trust. Everything issued is one PEM file: the certificate, then its key."""

    def __init__(self, name="Test Root"):
        self._folder = tempfile.TemporaryDirectory(prefix="tw-authority-")
        self.folder = Path(self._folder.name)
        self.root = self.folder / "root.pem"
        self._key = self.folder / "root.key"
        self._serial = 0
        self.root.write_bytes(_signed("req", "-x509", *_KEYS["ec"], "-nodes", "-subj", f"/CN={name}", "-days", 2,
                                      "-keyout", self._key))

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
        certificate = _signed("x509", "-req", "-CA", self.root, "-CAkey", self._key, "-set_serial", self._serial,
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
