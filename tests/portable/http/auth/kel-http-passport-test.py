"""A proxy on loopback that is also every server behind it: the site, and over TLS the nexus and two login servers.

The first login server sends the sign-in for the site's page /b on to the second.
"""
import http.server
import sys
import threading
import urllib.parse

from peers import Authority, run_test

LOGIN_HOST = "login.tarnwick.invalid"
SECOND_LOGIN_HOST = "login2.tarnwick.invalid"
TICKET = "from-PP='t=1234567890&p=abc'"
# The sign-in echoes wp, whose control characters it must escape, the tab and DEL among them.
CHALLENGE = 'Passport1.4 lc=1033,id=507,ru="http://site/a,pwd=x",ct=42,rver=4.0,wp="\x01\t\x7f"'
SIGN_IN = {"pwd": "pa ss,%41", "OrgVerb": "GET", "ct": "42", "rver": "4.0", "wp": "\x01\t\x7f", "id": "507",
           "ru": "http://site/a,pwd=x", "lc": "1033"}
ANSWERS = {"j\u00f6 n": f"Passport1.4 da-status=success,{TICKET}", "short": "from-PP='t=1'", "none": "da-status=failed"}


class Everyone(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    tunnel = None
    nexus_requests = 0

    def answer(self, status, headers=(), body=b""):
        self.send_response(status)
        for name, value in (*headers, ("Content-Length", len(body))):
            self.send_header(name, value)
        self.end_headers()
        self.wfile.write(body)

    def do_CONNECT(self):
        self.tunnel = self.path.split(":")[0]
        self.answer(200)
        context = self.server.authority.server_context(names=(f"DNS:{self.tunnel}",))
        self.request = context.wrap_socket(self.request, server_side=True)
        self.setup()

    def do_GET(self):
        if self.tunnel in (LOGIN_HOST, SECOND_LOGIN_HOST):
            self.login_server()
        elif self.tunnel:
            self.nexus()
        elif self.headers["Authorization"] == f"Passport1.4 {TICKET}" and not self.path.endswith("/refusing"):
            self.answer(200, body=b"welcome")
        else:
            self.answer(302, [("WWW-Authenticate", CHALLENGE), ("Location", "http://site.invalid/elsewhere")])

    def nexus(self):
        # The field comes last in every other answer.
        Everyone.nexus_requests += 1
        rest = ",Help=x" if Everyone.nexus_requests % 2 else ""
        self.answer(200, [("PassportURLs", f"DARealm=Test,DALogin={LOGIN_HOST}/login.srf{rest}")])

    def login_server(self):
        line = self.headers["Authorization"]
        pairs = [field.split("=", 1) for field in line.removeprefix("Passport1.4 ").split(",")]
        fields = {name: urllib.parse.unquote(value) for name, value in pairs}
        user, url = fields.pop("sign-in"), fields.pop("OrgUrl")
        if user == "looping":
            self.answer(302, [("WWW-Authenticate", CHALLENGE)])
        elif self.tunnel == LOGIN_HOST and url == "http://site.invalid/b":
            self.answer(302, [("Location", f"https://{SECOND_LOGIN_HOST}/login.srf")])
        elif (self.path == "/login.srf" and fields == SIGN_IN and url.startswith("http://site.invalid/") and
              not any(c < " " or c == "\x7f" for c in line)):
            self.answer(200, [("Authentication-Info", ANSWERS[user])])
        else:
            self.answer(400)

    def log_message(self, *_):
        pass


with Authority() as authority, http.server.ThreadingHTTPServer(("127.0.0.1", 0), Everyone) as proxy:
    proxy.authority = authority
    threading.Thread(target=proxy.serve_forever, daemon=True).start()
    sys.exit(run_test({"PROXY_PORT": proxy.server_port}, trusted=authority.root))
