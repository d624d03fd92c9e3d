#!/usr/bin/env python3
"""Draws the K-line chart's pictures into quotaris/res/bitmaps/<id>.png (run by hand; the PNG
files are committed): 285 the pane's help mark, a red question mark on black (12 x 12), and 284
the chart's cross cursor (32 x 32, transparent, hot spot in the middle)."""
import os
import struct
import zlib

OUT = os.path.join(os.path.dirname(__file__), "..", "..", "quotaris", "res", "bitmaps")


def png(path, w, h, rows, alpha):
    def chunk(kind, data):
        c = struct.pack(">I", len(data)) + kind + data
        return c + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    raw = b"".join(b"\0" + bytes(v for px in row for v in (px if alpha else px[:3])) for row in rows)
    data = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6 if alpha else 2, 0, 0, 0))
    data += chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(data)


def help_mark():
    black, red = (0, 0, 0, 255), (255, 0, 0, 255)
    mark = ["            ",
            "   ######   ",
            "  ##    ##  ",
            "  ##    ##  ",
            "       ##   ",
            "      ##    ",
            "     ##     ",
            "     ##     ",
            "            ",
            "     ##     ",
            "     ##     ",
            "            "]
    return [[red if c == "#" else black for c in line] for line in mark]


def cross_cursor():
    clear, white, black = (0, 0, 0, 0), (255, 255, 255, 255), (0, 0, 0, 255)
    rows = [[clear] * 32 for _ in range(32)]
    for i in range(4, 29):
        if abs(i - 16) < 3:
            continue
        for d in (-1, 1):
            rows[16 + d][i] = black
            rows[i][16 + d] = black
    for i in range(4, 29):
        if abs(i - 16) < 3:
            continue
        rows[16][i] = white
        rows[i][16] = white
    return rows


png(os.path.join(OUT, "285.png"), 12, 12, help_mark(), False)
png(os.path.join(OUT, "284.png"), 32, 32, cross_cursor(), True)
