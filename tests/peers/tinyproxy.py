"""tinyproxy, for requests in absolute form and for CONNECT."""

from .daemon import PASSWORD, USER, Daemon, free_ports


class Tinyproxy(Daemon):
    """With `basic` it asks for USER and PASSWORD; it answers wrong ones with 401, not 407.

    It adds "Via" to what it forwards, and writes each request line to `log`. It reaches loopback hosts only.
    """

    def __init__(self, basic=False):
        super().__init__()
        self._basic = basic
        self.port = None

    def configure(self):
        (self.port,) = free_ports(1)
        hosts = self.write("hosts", "^localhost$\n^127\\.[0-9.]*$\n")
        lines = ["Listen 127.0.0.1", f"Port {self.port}", f'PidFile "{self.pid_file}"', f'LogFile "{self.log}"',
                 "LogLevel Connect", "Timeout 120", "MaxClients 100", f'Filter "{hosts}"', "FilterDefaultDeny Yes"]
        if self._basic:
            lines.append(f"BasicAuth {USER} {PASSWORD}")
        return ["tinyproxy", "-d", "-c", self.write("tinyproxy.conf", "\n".join(lines) + "\n")]
