#!/usr/bin/python3 -IS
"""The computed pages of the Apache peer."""

import os
import sys


def answer(headers, blocks=()):
    out = sys.stdout.buffer
    out.write("".join(f"{name}: {value}\r\n" for name, value in headers.items()).encode("latin-1") + b"\r\n")
    for block in blocks:
        out.write(block)
        out.flush()


def echo(body):
    headers = {"X-Got-" + name.removeprefix("HTTP_").replace("_", "-"): value for name, value in os.environ.items()
               if name.startswith(("HTTP_", "CONTENT_"))}
    answer({"Content-Type": "application/octet-stream", "X-Method": os.environ["REQUEST_METHOD"],
            "X-Uri": os.environ["REQUEST_URI"], "X-Client": os.environ.get("SSL_CLIENT_S_DN_CN", ""), **headers},
           [body])


def chunked(size):
    body = (bytes(range(251)) * (size // 251 + 1))[:size]
    answer({"Content-Type": "application/octet-stream"}, (body[at:at + 4096] for at in range(0, size, 4096)))


def main():
    body = sys.stdin.buffer.read()
    path, _, query = os.environ["REQUEST_URI"].partition("?")
    *_, page, last = path.split("/")
    if page == "status":
        answer({"Status": f"{last} As asked", "Content-Type": "text/plain"}, [f"status {last}\n".encode()])
    elif page == "redirect":
        answer({"Status": f"{last} Moved", "Location": query})
    elif last == "chunked":
        chunked(int(query))
    else:
        echo(body)


main()
