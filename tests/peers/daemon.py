"""What the real servers share: a folder, free loopback ports, and a process that ends with the test; and a loopback
port whose connections a test's own function serves."""

import contextlib
import socket
import subprocess
import tempfile
import threading
import time
from pathlib import Path

USER = "alice"
PASSWORD = "wonder-land"

_START_ATTEMPTS = 5
_PATIENCE_SECONDS = 60


@contextlib.contextmanager
def refusing_port():
    """Yields a loopback port that refuses connections and that nobody else can take meanwhile."""
    with socket.socket() as holder:
        holder.bind(("127.0.0.1", 0))
        yield holder.getsockname()[1]


def serve_each(handle):
    """Returns a loopback port that hands each connection to `handle` on a thread of its own, for the test's life."""
    listener = socket.create_server(("127.0.0.1", 0))

    def accept():
        while True:
            threading.Thread(target=handle, args=(listener.accept()[0],), daemon=True).start()

    threading.Thread(target=accept, daemon=True).start()
    return listener.getsockname()[1]


def free_ports(count):
    with contextlib.ExitStack() as holders:
        return [holders.enter_context(refusing_port()) for _ in range(count)]


class Daemon:
    """A subclass's configure() picks ports and returns the command, which writes `pid_file` once it listens."""

    def __init__(self):
        self._folder = tempfile.TemporaryDirectory(prefix="tw-peer-")
        self.folder = Path(self._folder.name)
        # Started by root, a server works as nobody.
        self.folder.chmod(0o755)
        self.pid_file = self.folder / "pid"
        self.log = self.folder / "log"
        self._process = None

    def configure(self):
        raise NotImplementedError

    def write(self, name, content, mode=0o644):
        path = self.folder / name
        path.parent.mkdir(exist_ok=True)
        path.parent.chmod(0o755)
        path.write_bytes(content.encode() if isinstance(content, str) else content)
        path.chmod(mode)
        return path

    def __enter__(self):
        # Another test may take a free port before the server does.
        for _ in range(_START_ATTEMPTS):
            with self.log.open("a") as log:
                # In a session of its own, because Apache signals its whole process group when it stops.
                self._process = subprocess.Popen(["setpriv", "--pdeathsig", "TERM", *self.configure()],
                                                 stdin=subprocess.DEVNULL, stdout=log, stderr=log,
                                                 start_new_session=True)
            if self._comes_up():
                return self
            self._stop()
        raise RuntimeError(f"{type(self).__name__} did not start:\n{self.log.read_text()}")

    def __exit__(self, *_):
        self._stop()
        self._folder.cleanup()

    def _comes_up(self):
        deadline = time.monotonic() + _PATIENCE_SECONDS
        while not self.pid_file.exists() and time.monotonic() < deadline:
            with contextlib.suppress(subprocess.TimeoutExpired):
                self._process.wait(0.02)
                return False
        return self.pid_file.exists()

    def _stop(self):
        self._process.terminate()
        try:
            self._process.wait(5)
        except subprocess.TimeoutExpired:
            self._process.kill()
            self._process.wait()
