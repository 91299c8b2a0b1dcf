"""A trusted TLS server. The exit code of the host that unloaded the DLL is the test's own."""

import sys

from peers import Apache, Authority, run_test

with Authority() as authority, Apache(authority) as apache:
    sys.exit(run_test(apache.environment(), trusted=authority.root))
