"""Apache httpd with a configuration of our own.

The same site is served on `port`, on `tls_port` and, to holders of `client_certificate` only, on `client_port`:

    /hello.txt                     "hello\\n", with a length; write("site/NAME", content) adds files
    /basic/hello.txt, /basic/echo  behind Basic authentication: USER and PASSWORD in REALM
    /digest/hello.txt, /digest/echo  the same behind Digest
    /echo                          the request's body, with X-Method, X-Uri, X-Client and each request header as X-Got-*
    /chunked?N                     N bytes, byte i being i % 251, in chunks
    /status/N                      an answer with that status
    /redirect/N?URL                status N with the URL, as it stands, in Location
    /moved, /to-tls, /to-plain     a 302 to /hello.txt: on the same port, on `tls_port`, on `port`
"""

import base64
import hashlib
import os
from pathlib import Path

from .daemon import PASSWORD, USER, Daemon, free_ports

REALM = "Test Realm"

_MODULES = ["mpm_prefork", "alias", "auth_basic", "auth_digest", "authn_core", "authn_file", "authz_core",
            "authz_user", "cgi", "headers", "ssl"]

_SITE = """
ServerRoot "{folder}"
DefaultRuntimeDir "{folder}"
PidFile "{folder}/pid"
ErrorLog "{folder}/log"
ServerName localhost
StartServers 2
MinSpareServers 2
KeepAliveTimeout 120
DocumentRoot "{folder}/site"
Listen 127.0.0.1:{port}

ScriptAliasMatch ^(/basic|/digest)?/(echo|chunked|status|redirect)(/|$) "{folder}/cgi/site.py"
Redirect 302 /moved /hello.txt
Redirect 302 /to-tls https://localhost:{tls_port}/hello.txt
Redirect 302 /to-plain http://localhost:{port}/hello.txt
<Directory "{folder}/cgi">
    CGIPassAuth On
    SSLOptions +StdEnvVars
</Directory>
<Location /basic/>
    AuthType Basic
    AuthName "{realm}"
    AuthUserFile "{folder}/basic-users"
    Require valid-user
</Location>
<Location /digest/>
    AuthType Digest
    AuthName "{realm}"
    AuthUserFile "{folder}/digest-users"
    Require valid-user
</Location>
"""

_TLS_HOST = """
Listen 127.0.0.1:{port}
<VirtualHost 127.0.0.1:{port}>
    SSLEngine on
    SSLCertificateFile "{certificate}"
    SSLCACertificateFile "{root}"
    SSLVerifyClient {verify}
</VirtualHost>
"""


class Apache(Daemon):
    """Without an `authority` there is no TLS. `extra` is added to the configuration."""

    def __init__(self, authority=None, extra=""):
        super().__init__()
        self._authority = authority
        self._extra = extra
        self._certificate = authority and authority.issue()
        self.client_certificate = authority and authority.issue_client()
        self.port = self.tls_port = self.client_port = None

        for area in ("site", "site/basic", "site/digest"):
            self.write(f"{area}/hello.txt", "hello\n")
        self.write("cgi/site.py", Path(__file__).with_name("apache_cgi.py").read_text(), 0o755)
        self.write("basic-users", f"{USER}:{{SHA}}{base64.b64encode(hashlib.sha1(PASSWORD.encode()).digest()).decode()}\n")
        self.write("digest-users", f"{USER}:{REALM}:{hashlib.md5(f'{USER}:{REALM}:{PASSWORD}'.encode()).hexdigest()}\n")

    def environment(self):
        values = {"APACHE_PORT": self.port, "PEER_USER": USER, "PEER_PASSWORD": PASSWORD}
        if self._authority:
            values.update(APACHE_TLS_PORT=self.tls_port, APACHE_CLIENT_PORT=self.client_port,
                          CLIENT_CERTIFICATE=self.client_certificate)
        return values

    def configure(self):
        self.port, self.tls_port, self.client_port = free_ports(3)
        text = "".join(f"LoadModule {name}_module /usr/lib/apache2/modules/mod_{name}.so\n" for name in _MODULES)
        if os.geteuid() == 0:
            text += "User nobody\nGroup nogroup\n"
        text += _SITE.format(folder=self.folder, port=self.port, tls_port=self.tls_port, realm=REALM)
        if self._authority:
            for port, verify in ((self.tls_port, "none"), (self.client_port, "require")):
                text += _TLS_HOST.format(port=port, certificate=self._certificate, root=self._authority.root,
                                         verify=verify)
        return ["/usr/sbin/apache2", "-DFOREGROUND", "-f", self.write("httpd.conf", text + self._extra + "\n")]
