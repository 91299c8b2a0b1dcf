"""A server and a proxy for a script that the test writes to a file."""

import sys

from peers import Apache, Tinyproxy, run_test

with Apache() as apache, Tinyproxy() as proxy:
    sys.exit(run_test({**apache.environment(), "PROXY_PORT": proxy.port}))
