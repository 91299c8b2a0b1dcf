"""Real peers on loopback for the network tests. A *-test.py starts the ones it needs and runs its test:

    with Authority() as authority, Apache(authority) as apache, Tinyproxy() as proxy:
        sys.exit(run_test({**apache.environment(), "PROXY_PORT": proxy.port}, trusted=authority.root))

The test reads the values with tests/support/peer-environment.h.
"""

from .apache import Apache
from .authority import Authority
from .daemon import PASSWORD, USER, refusing_port, serve_each
from .runner import private_folder, run_test, windows_path
from .tinyproxy import Tinyproxy

__all__ = ["Apache", "Authority", "PASSWORD", "Tinyproxy", "USER", "private_folder", "refusing_port", "run_test",
           "serve_each", "windows_path"]
