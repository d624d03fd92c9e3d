#!/usr/bin/env python3
"""Draws the program's bitmaps into quotaris/res/bitmaps (run by hand; the PNGs are committed).

304: the loading picture (400x240): a dark blue field with a rising price line and bars.
128: the program's icon (32x32): a red and green candle pair on dark blue.
"""
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "..", "quotaris", "res", "bitmaps")


def png(path, w, h, pixels):
    raw = b"".join(b"\0" + bytes(v for px in row for v in px) for row in pixels)

    def chunk(kind, data):
        c = kind + data
        return struct.pack(">I", len(data)) + c + struct.pack(">I", zlib.crc32(c) & 0xFFFFFFFF)

    data = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0))
    data += chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(data)


def loading():
    w, h = 400, 240
    px = [[(10, 24 + y // 6, 60 + y // 3) for x in range(w)] for y in range(h)]
    # grid
    for y in range(30, h - 20, 30):
        for x in range(20, w - 20, 2):
            px[y][x] = (40, 60, 110)
    # volume bars and a price line
    import math
    prev = None
    for i, x in enumerate(range(24, w - 24, 8)):
        v = 10 + int(25 * (0.5 + 0.5 * math.sin(i * 0.9)))
        up = math.sin(i * 0.7) > 0
        colour = (220, 40, 40) if up else (40, 200, 80)
        for y in range(h - 20 - v, h - 20):
            for dx in range(5):
                px[y][x + dx] = colour
        py = int(170 - i * 2.4 - 18 * math.sin(i * 0.5))
        if prev is not None:
            x0, y0 = prev
            steps = max(abs(x - x0), abs(py - y0)) or 1
            for s in range(steps + 1):
                xx = x0 + (x - x0) * s // steps
                yy = y0 + (py - y0) * s // steps
                for d in (-1, 0, 1):
                    px[yy + d][xx] = (255, 210, 60)
        prev = (x, py)
    # a bright frame
    for x in range(w):
        px[0][x] = px[h - 1][x] = (90, 120, 190)
    for y in range(h):
        px[y][0] = px[y][w - 1] = (90, 120, 190)
    png(os.path.join(OUT, "304.png"), w, h, px)


def icon():
    w = h = 32
    px = [[(16, 32, 80) for x in range(w)] for y in range(h)]
    for y in range(4, 28):
        px[y][10] = (220, 40, 40)
        px[y][22] = (40, 200, 80)
    for y in range(8, 22):
        for x in range(7, 14):
            px[y][x] = (220, 40, 40)
    for y in range(12, 25):
        for x in range(19, 26):
            px[y][x] = (40, 200, 80)
    png(os.path.join(OUT, "128.png"), w, h, px)


if __name__ == "__main__":
    os.makedirs(OUT, exist_ok=True)
    loading()
    icon()
