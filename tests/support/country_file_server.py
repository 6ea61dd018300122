#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""A web server on 127.0.0.1 for the update tests: the files of a folder, and the ways a download
goes wrong. Prints "http PORT" and "https PORT" (a self-signed certificate, made with openssl at
start), then serves until its standard input closes or five minutes have passed. With a second
argument, appends a line of JSON to that file for each request: its path, the request headers, the
status answered and the validators (Last-Modified, ETag) sent.

  /files/NAME            the file NAME of the folder, with Last-Modified (the file's time) and an
                         ETag (of its bytes); If-None-Match or, without it, If-Modified-Since that
                         match are answered 304 with no body
  /mirror/NAME           the same at another address
  /plain/NAME            the file NAME without validators, conditions ignored
  /empty                 200 with an empty body
  /missing (any other)   404
  /error                 500
  /stall                 200 and a length announced, then nothing
  /trickle               200, a longer body sent four bytes a second
  /steady                200, a longer body sent 4 KiB a second, for minutes
  /cut/NAME              the first half of NAME, though the length announced is the whole file's
  /huge                  more than 16 MiB of country-file lines, no length announced
  /huge-declared         a length of 17 MiB announced
  /redirect-http/NAME    302 to the plain http:// address of /files/NAME
  /redirect-https/NAME   302 to the https:// address of /files/NAME
"""
import email.utils
import hashlib
import http.server
import json
import os
import ssl
import subprocess
import sys
import tempfile
import threading
import time

FOLDER = sys.argv[1]
LOG = sys.argv[2] if len(sys.argv) > 2 else None
LOG_LOCK = threading.Lock()
STOP = threading.Event()
PORTS = {}


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def send_response(self, code, message=None):
        super().send_response(code, message)
        self.answered = code

    def send_header(self, keyword, value):
        super().send_header(keyword, value)
        if keyword in ("Last-Modified", "ETag"):
            self.validators[keyword] = value

    def end_headers(self):
        # Logged before the client has the answer: once it has, the test may read the log.
        self.log_request_headers()
        super().end_headers()

    def log_request_headers(self):
        if LOG is None:
            return
        entry = {"path": self.path, "headers": dict(self.headers.items()), "status": self.answered,
                 "validators": self.validators}
        with LOG_LOCK, open(LOG, "a") as log:
            log.write(json.dumps(entry) + "\n")

    def validated(self, name):
        """Answers 304 and returns True when the request's conditions match the file NAME."""
        path = os.path.join(FOLDER, os.path.basename(name))
        modified = int(os.path.getmtime(path))
        last_modified = email.utils.formatdate(modified, usegmt=True)
        with open(path, "rb") as f:
            etag = '"%s"' % hashlib.sha256(f.read()).hexdigest()[:16]
        self.file_validators = {"Last-Modified": last_modified, "ETag": etag}
        if_none_match = self.headers.get("If-None-Match")
        if_modified_since = self.headers.get("If-Modified-Since")
        if if_none_match is not None:  # decides alone when given (RFC 9110, 13.2.2)
            unchanged = if_none_match.strip() == "*" or etag in [t.strip() for t in if_none_match.split(",")]
        elif if_modified_since is not None:
            try:
                since = email.utils.parsedate_to_datetime(if_modified_since).timestamp()
                unchanged = modified <= since
            except (TypeError, ValueError):
                unchanged = False
        else:
            unchanged = False
        if unchanged:
            self.send_response(304)
            for keyword, value in self.file_validators.items():
                self.send_header(keyword, value)
            self.send_header("Connection", "close")
            self.end_headers()
        return unchanged

    def send_body(self, body, status=200, length=None, content_type="text/plain", validators={}):
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        for keyword, value in validators.items():
            self.send_header(keyword, value)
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
        self.answered, self.validators = None, {}
        parts = self.path.split("/", 2)[1:]
        route, name = parts[0], parts[1] if len(parts) > 1 else ""
        if route in ("files", "mirror") and self.file(name) is not None:
            if not self.validated(name):
                self.send_body(self.file(name), validators=self.file_validators)
        elif route == "plain" and self.file(name) is not None:
            self.send_body(self.file(name))
        elif route == "empty":
            self.send_body(b"")
        elif route == "error":
            self.send_body(b"internal error\n", status=500)
        elif route == "stall":
            self.send_body(b"", length=100000)
            STOP.wait(60)
        elif route in ("trickle", "steady"):
            chunk, pause = (b"A", 0.25) if route == "trickle" else (b"A" * 2048, 0.5)
            self.send_response(200)
            self.send_header("Content-Length", "10000000")
            self.send_header("Connection", "close")
            self.end_headers()
            try:
                while not STOP.wait(pause):
                    self.wfile.write(chunk)
                    self.wfile.flush()
            except OSError:
                pass  # the client gave up, as it should
            self.close_connection = True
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
