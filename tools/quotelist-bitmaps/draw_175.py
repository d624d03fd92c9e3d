#!/usr/bin/env python3
"""Draws bitmap 175 of the program (quotaris/res/bitmaps/175.png): three 16x16 images on the
mask colour FF00FF — a closed folder, an open folder and a security's page — for the trees and
the member list of the folder and board dialogs. Run by hand; the PNG is committed."""
import os
import struct
import zlib

MASK = (255, 0, 255)
W, H = 48, 16
px = [[MASK] * W for _ in range(H)]


def rect(x0, y0, x1, y1, c):
    for y in range(y0, y1):
        for x in range(x0, x1):
            px[y][x] = c


def frame(x0, y0, x1, y1, c):
    for x in range(x0, x1):
        px[y0][x] = c
        px[y1 - 1][x] = c
    for y in range(y0, y1):
        px[y][x0] = c
        px[y][x1 - 1] = c


EDGE = (128, 96, 0)
FACE = (240, 200, 80)
LIGHT = (255, 232, 150)
# 0: closed folder
rect(1, 3, 7, 5, FACE); frame(1, 3, 7, 5, EDGE)
rect(1, 4, 15, 14, FACE); frame(1, 4, 15, 14, EDGE)
rect(2, 5, 14, 6, LIGHT)
# 1: open folder
o = 16
rect(o + 1, 3, o + 7, 5, FACE); frame(o + 1, 3, o + 7, 5, EDGE)
rect(o + 1, 4, o + 13, 14, FACE); frame(o + 1, 4, o + 13, 14, EDGE)
for y in range(7, 14):
    s = (y - 7) // 2
    for x in range(o + 3 - s + 3, o + 16 - s):
        px[y][x] = LIGHT
    px[y][o + 3 - s + 3] = EDGE
    px[y][o + 15 - s] = EDGE
for x in range(o + 6, o + 16):
    px[7][x] = EDGE
# 2: a security: a page with a red and a green bar
p = 32
rect(p + 2, 1, p + 14, 15, (255, 255, 255)); frame(p + 2, 1, p + 14, 15, (64, 64, 64))
rect(p + 4, 8, p + 7, 13, (220, 30, 30))
rect(p + 9, 5, p + 12, 13, (0, 160, 0))
rect(p + 4, 3, p + 12, 4, (96, 96, 96))


def png(path):
    raw = b"".join(b"\x00" + bytes(v for c in row for v in c) for row in px)

    def chunk(t, d):
        return struct.pack(">I", len(d)) + t + d + struct.pack(">I", zlib.crc32(t + d) & 0xFFFFFFFF)

    data = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", W, H, 8, 2, 0, 0, 0))
    data += chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(data)


here = os.path.dirname(os.path.abspath(__file__))
png(os.path.join(here, "..", "..", "quotaris", "res", "bitmaps", "175.png"))
