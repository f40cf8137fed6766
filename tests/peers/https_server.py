#!/usr/bin/env python3
"""Loopback HTTPS peer for the update check.

Serves the file --page for every path except /status/NNN, which answers with that status (every
path answers with --status when it is given). Each
request adds one JSON line (path, Accept, User-Agent) to --log. Says it is ready and ends as every
peer does (peerlife.py).
"""
import peerlife  # first: reports a failing start
import argparse
import json
import ssl
import threading

from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--port", type=int, required=True)
    p.add_argument("--cert", required=True)
    p.add_argument("--key", required=True)
    p.add_argument("--page", required=True)
    p.add_argument("--log", required=True)
    p.add_argument("--status", type=int, default=0)
    peerlife.add_arguments(p)
    args = p.parse_args()
    lock = threading.Lock()

    class Handler(BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def log_message(self, *a):
            pass

        def do_GET(self):
            with lock, open(args.log, "a") as f:
                f.write(json.dumps({"path": self.path, "accept": self.headers.get("Accept"),
                                    "user_agent": self.headers.get("User-Agent")}) + "\n")
            status = 200
            body = open(args.page, "rb").read()
            if args.status or self.path.startswith("/status/"):
                status = args.status or int(self.path.split("/")[2])
                body = b"<html>error</html>"
            self.send_response(status)
            self.send_header("Content-Type", "text/html; charset=utf-8")
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)

    server = ThreadingHTTPServer(("127.0.0.1", args.port), Handler)
    ctx = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
    ctx.load_cert_chain(args.cert, args.key)
    server.socket = ctx.wrap_socket(server.socket, server_side=True)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    try:
        peerlife.announce_and_wait(args)
    finally:
        server.shutdown()


if __name__ == "__main__":
    main()
