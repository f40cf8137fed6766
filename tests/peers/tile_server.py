#!/usr/bin/python3
"""Loopback map tile server for the map tests.

Serves generated 256 x 256 PNG tiles under /{z}/{x}/{y}.png with Cache-Control max-age, counts
the tile requests and the most that were open at once, and can delay each answer. With --endless
a tile is answered with a PNG signature followed by a body that never ends (no Content-Length, or
with --declare-length a Content-Length of 2 GB), until the client hangs up.
  /stats  -> {"requests": n, "max_concurrent": m, "paths": [...], "agents": [...]}
  /reset  -> clears the counters
Says it is ready and ends as every peer does (peerlife.py).
"""
import peerlife  # first: reports a failing start
import argparse
import json
import re
import ssl
import struct
import sys
import threading
import time
import zlib
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

TILE = re.compile(r"^/(\d+)/(\d+)/(\d+)\.png$")


def png(width, height, rows):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    raw = b"".join(b"\x00" + row for row in rows)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 6)) + chunk(b"IEND", b""))


def tile_png(z, x, y):
    # Pale land colour varying per tile, a dark frame and a road-like cross so tiles are visible.
    base = bytes((200 + (x * 7) % 40, 215 + (y * 5) % 30, 190 + (z * 3) % 50))
    road = bytes((250, 250, 250))
    frame = bytes((90, 90, 90))
    rows = []
    for r in range(256):
        if r < 2 or r > 253:
            rows.append(frame * 256)
            continue
        line = bytearray(base * 256)
        line[0:6] = frame * 2
        line[-6:] = frame * 2
        if 120 <= r <= 135:
            line[6:-6] = road * 252
        else:
            line[120 * 3:136 * 3] = road * 16
        rows.append(bytes(line))
    return png(256, 256, rows)


class State:
    lock = threading.Lock()
    requests = 0
    current = 0
    max_concurrent = 0
    paths = []
    agents = set()
    cache = {}


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    delay = 0.0
    max_age = 86400
    endless = False
    declare_length = False

    def log_message(self, fmt, *args):
        pass

    def send(self, code, body, ctype, extra=()):
        self.send_response(code)
        self.send_header("Content-Type", ctype)
        self.send_header("Content-Length", str(len(body)))
        for k, v in extra:
            self.send_header(k, v)
        self.end_headers()
        self.wfile.write(body)

    def send_endless(self):
        self.send_response(200)
        self.send_header("Content-Type", "image/png")
        if self.declare_length:
            self.send_header("Content-Length", str(2 ** 31))
        else:
            self.send_header("Connection", "close")
        self.end_headers()
        self.close_connection = True
        chunk = b"\0" * 65536
        try:
            self.wfile.write(b"\x89PNG\r\n\x1a\n")
            while True:
                self.wfile.write(chunk)
        except OSError:
            pass  # the client hung up

    def do_GET(self):
        if self.path == "/stats":
            with State.lock:
                body = json.dumps({"requests": State.requests, "max_concurrent": State.max_concurrent,
                                   "paths": State.paths, "agents": sorted(State.agents)}).encode()
            return self.send(200, body, "application/json", [("Cache-Control", "no-store")])
        if self.path == "/reset":
            with State.lock:
                State.requests = State.current = State.max_concurrent = 0
                State.paths = []
                State.agents = set()
            return self.send(200, b"ok", "text/plain", [("Cache-Control", "no-store")])
        m = TILE.match(self.path)
        if not m:
            return self.send(404, b"not found", "text/plain")
        with State.lock:
            State.requests += 1
            State.current += 1
            State.max_concurrent = max(State.max_concurrent, State.current)
            State.paths.append(self.path)
            State.agents.add(self.headers.get("User-Agent", ""))
        try:
            if self.delay:
                time.sleep(self.delay)
            if self.endless:
                return self.send_endless()
            key = tuple(int(v) for v in m.groups())
            body = State.cache.get(key)
            if body is None:
                body = State.cache[key] = tile_png(*key)
            self.send(200, body, "image/png", [("Cache-Control", "max-age=%d" % self.max_age)])
        finally:
            with State.lock:
                State.current -= 1


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--port", type=int, required=True)
    ap.add_argument("--delay", type=float, default=0.0)
    ap.add_argument("--max-age", type=int, default=86400)
    ap.add_argument("--cert")
    ap.add_argument("--key")
    ap.add_argument("--endless", action="store_true")
    ap.add_argument("--declare-length", action="store_true")
    peerlife.add_arguments(ap)
    a = ap.parse_args()
    Handler.delay = a.delay
    Handler.endless = a.endless
    Handler.declare_length = a.declare_length
    Handler.max_age = a.max_age
    server = ThreadingHTTPServer(("127.0.0.1", a.port), Handler)
    server.daemon_threads = True
    if a.cert:
        ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        ctx.load_cert_chain(a.cert, a.key)
        server.socket = ctx.wrap_socket(server.socket, server_side=True)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    try:
        peerlife.announce_and_wait(a)
    finally:
        server.shutdown()


if __name__ == "__main__":
    sys.exit(main())
