"""A TLS server, and a program's folder without "cacert.pem"."""

import sys

from peers import Apache, Authority, run_test

with Authority() as authority, Apache(authority) as apache:
    sys.exit(run_test(apache.environment()))
