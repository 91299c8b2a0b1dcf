"""Apache serves a script that sends "localhost" past a dead proxy to tinyproxy, and other hosts direct."""

import sys

from peers import Apache, Tinyproxy, refusing_port, run_test

with Apache() as apache, Tinyproxy() as proxy, refusing_port() as dead:
    apache.write("site/empty.pac", "")
    apache.write("site/proxy.pac", f"""
        function FindProxyForURL(url, host) {{
            return isPlainHostName(host) ? "PROXY 127.0.0.1:{dead}; PROXY 127.0.0.1:{proxy.port}" : "DIRECT";
        }}""")
    sys.exit(run_test({**apache.environment(), "PROXY_PORT": proxy.port}))
