"""Servers and proxies that check the credentials they are given."""

import sys

from peers import Apache, Authority, Tinyproxy, run_test
from peers.ntlm import NtlmPeer

with (Authority() as authority, Apache(authority) as apache, Tinyproxy(basic=True) as proxy,
      NtlmPeer() as ntlm_server, NtlmPeer(proxy=True) as ntlm_proxy):
    ports = {"PROXY_PORT": proxy.port, "NTLM_PORT": ntlm_server.port, "NTLM_PROXY_PORT": ntlm_proxy.port}
    sys.exit(run_test({**apache.environment(), **ports, "TRUSTED_ROOT": authority.root}, trusted=authority.root))
