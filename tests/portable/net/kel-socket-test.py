"""A peer that answers a byte with a reset. A socket of Wine's cannot: it always closes in good order first."""

import socket
import struct
import sys
import threading

from peers import run_test


def reset_one(listener):
    with listener.accept()[0] as connection:
        connection.recv(1)
        connection.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))


with socket.create_server(("127.0.0.1", 0)) as server:
    threading.Thread(target=reset_one, args=(server,), daemon=True).start()
    sys.exit(run_test({"RESETTING": server.getsockname()[1]}))
