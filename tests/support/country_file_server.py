#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""A web server on 127.0.0.1 for the update tests: the files of a folder, and the ways a download
goes wrong. Prints "http PORT" and "https PORT" (a self-signed certificate, made with openssl at
start), then serves until its standard input closes or five minutes have passed.

  /files/NAME            the file NAME of the folder
  /empty                 200 with an empty body
  /missing (any other)   404
  /error                 500
  /stall                 200, a few bytes of a longer body, then nothing
  /cut/NAME              the first half of NAME, though the length announced is the whole file's
  /huge                  more than 16 MiB of country-file lines, no length announced
  /huge-declared         a length of 17 MiB announced
  /redirect-http/NAME    302 to the plain http:// address of /files/NAME
  /redirect-https/NAME   302 to the https:// address of /files/NAME
"""
import http.server
import os
import ssl
import subprocess
import sys
import tempfile
import threading
import time

FOLDER = sys.argv[1]
STOP = threading.Event()
PORTS = {}


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def send_body(self, body, status=200, length=None, content_type="text/plain"):
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body) if length is None else length))
        self.send_header("Connection", "close")
        self.end_headers()
        self.wfile.write(body)
        self.wfile.flush()

    def redirect(self, scheme, name):
        self.send_response(302)
        self.send_header("Location", "%s://127.0.0.1:%d/files/%s" % (scheme, PORTS[scheme], name))
        self.send_header("Content-Length", "0")
        self.send_header("Connection", "close")
        self.end_headers()

    def file(self, name):
        path = os.path.join(FOLDER, os.path.basename(name))
        if not os.path.isfile(path):
            return None
        with open(path, "rb") as f:
            return f.read()

    def do_GET(self):
        parts = self.path.split("/", 2)[1:]
        route, name = parts[0], parts[1] if len(parts) > 1 else ""
        if route == "files" and self.file(name) is not None:
            self.send_body(self.file(name))
        elif route == "empty":
            self.send_body(b"")
        elif route == "error":
            self.send_body(b"internal error\n", status=500)
        elif route == "stall":
            self.send_body(b"A,Alpha,", length=100000)
            STOP.wait(60)
        elif route == "cut" and self.file(name) is not None:
            body = self.file(name)
            self.send_body(body[: len(body) // 2], length=len(body))
        elif route == "cut-at-line" and self.file(name) is not None:
            # the first line alone, the end of the transfer told by closing the connection
            self.send_response(200)
            self.send_header("Connection", "close")
            self.end_headers()
            self.wfile.write(self.file(name).split(b"\n")[0] + b"\n")
            self.close_connection = True
        elif route == "huge":
            self.send_response(200)
            self.send_header("Connection", "close")
            self.end_headers()
            line = b"A,Alpha,1,EU,1,1,0,0,0,A;\n" * 4096
            try:
                for _ in range(17 * 1024 * 1024 // len(line) + 2):
                    self.wfile.write(line)
            except OSError:
                pass  # the client gave up, as it should
            self.close_connection = True
        elif route == "huge-declared":
            self.send_body(b"", length=17 * 1024 * 1024)
        elif route == "redirect-http":
            self.redirect("http", name)
        elif route == "redirect-https":
            self.redirect("https", name)
        else:
            self.send_body(b"<html><body>Not Found</body></html>\n", status=404, content_type="text/html")


def serve(server):
    server.daemon_threads = True
    server.serve_forever(poll_interval=0.1)


def main():
    plain = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    secure = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    with tempfile.TemporaryDirectory() as keys:
        cert, key = os.path.join(keys, "cert.pem"), os.path.join(keys, "key.pem")
        subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1",
                        "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1",
                        "-keyout", key, "-out", cert], check=True, capture_output=True)
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(cert, key)
    secure.socket = context.wrap_socket(secure.socket, server_side=True)
    PORTS["http"], PORTS["https"] = plain.server_address[1], secure.server_address[1]
    for server in (plain, secure):
        threading.Thread(target=serve, args=(server,), daemon=True).start()
    print("http %d\nhttps %d" % (PORTS["http"], PORTS["https"]), flush=True)

    # Until the test closes our standard input, or a bounded time.
    threading.Thread(target=lambda: (sys.stdin.read(), STOP.set()), daemon=True).start()
    STOP.wait(300)
    STOP.set()
    for server in (plain, secure):
        server.shutdown()


if __name__ == "__main__":
    main()
