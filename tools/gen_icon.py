#!/usr/bin/env python3
"""Writes src/app/qenta.ico, the program's icon: a white "Q" on a green rounded square, as PNG
images of 16, 24, 32, 48 and 256 pixels in one Windows icon file. Reproducible byte for byte."""
import math
import struct
import zlib
from pathlib import Path

GREEN = (0x2E, 0x6B, 0x3A)
WHITE = (0xFF, 0xFF, 0xFF)


def coverage(x, y):
    """(background alpha, letter alpha) at a point of the unit square."""
    # Rounded square, corner radius 0.18.
    r = 0.18
    dx = max(abs(x - 0.5) - (0.5 - r), 0.0)
    dy = max(abs(y - 0.5) - (0.5 - r), 0.0)
    inside = dx * dx + dy * dy <= r * r
    # The "Q": a ring around the centre and a tail to the lower right.
    d = math.hypot(x - 0.47, y - 0.46)
    ring = 0.20 <= d <= 0.31
    t = ((x - 0.56) + (y - 0.58)) / 2.0
    px, py = 0.56 + t, 0.58 + t
    tail = 0.0 <= t <= 0.22 and math.hypot(x - px, y - py) <= 0.055
    return inside, inside and (ring or tail)


def png(size):
    n = 4  # samples per pixel and axis
    rows = []
    for j in range(size):
        row = bytearray([0])
        for i in range(size):
            bg = fg = 0
            for sj in range(n):
                for si in range(n):
                    a, b = coverage((i + (si + 0.5) / n) / size, (j + (sj + 0.5) / n) / size)
                    bg += a
                    fg += b
            total = n * n
            alpha = bg / total
            if bg:
                f = fg / bg
                rgb = [round(GREEN[k] * (1 - f) + WHITE[k] * f) for k in range(3)]
            else:
                rgb = [0, 0, 0]
            row += bytes(rgb + [round(alpha * 255)])
        rows.append(bytes(row))
    raw = b"".join(rows)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def main():
    sizes = [16, 24, 32, 48, 256]
    images = [png(s) for s in sizes]
    header = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    entries = b""
    for s, data in zip(sizes, images):
        entries += struct.pack("<BBBBHHII", s % 256, s % 256, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    out = Path(__file__).resolve().parent.parent / "src" / "app" / "qenta.ico"
    out.write_bytes(header + entries + b"".join(images))


if __name__ == "__main__":
    main()
