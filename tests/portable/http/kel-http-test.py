"""Apache with TLS, under a root that our own sockets trust and WinINet does not, and tinyproxy before it."""

import sys

from peers import Apache, Authority, Tinyproxy, run_test

with Authority() as authority, Apache(authority) as apache, Tinyproxy() as proxy:
    sys.exit(run_test({**apache.environment(), "PROXY_PORT": proxy.port, "PROXY_LOG": proxy.log},
                      trusted=authority.root))
