#!/usr/bin/env python3
"""Draws the keyboard wizard's image strips (bitmaps 133 and 134): four 16x16 images side by
side on white, the mask colour: 0 indicator, 1 period, 2 short code, 3 exit. 133 is drawn for
the selected row (light strokes for the 0xC08080 fill), 134 for the others."""
import struct
import sys
import zlib


def png(path, width, height, pixels):
    raw = b''.join(b'\x00' + bytes(c for p in pixels[y * width:(y + 1) * width] for c in p)
                   for y in range(height))

    def chunk(kind, data):
        body = kind + data
        return struct.pack('>I', len(data)) + body + struct.pack('>I', zlib.crc32(body) & 0xFFFFFFFF)

    with open(path, 'wb') as f:
        f.write(b'\x89PNG\r\n\x1a\n')
        f.write(chunk(b'IHDR', struct.pack('>IIBBBBB', width, height, 8, 2, 0, 0, 0)))
        f.write(chunk(b'IDAT', zlib.compress(raw, 9)))
        f.write(chunk(b'IEND', b''))


def strip(ink, accent):
    w, h = 64, 16
    px = [(255, 255, 255)] * (w * h)

    def put(x, y, c):
        if 0 <= x < w and 0 <= y < h:
            px[y * w + x] = c

    def line(x0, y0, x1, y1, c):
        n = max(abs(x1 - x0), abs(y1 - y0), 1)
        for i in range(n + 1):
            put(round(x0 + (x1 - x0) * i / n), round(y0 + (y1 - y0) * i / n), c)

    # 0: an indicator, a zigzag line over an axis.
    line(1, 14, 14, 14, ink)
    line(1, 2, 1, 14, ink)
    for a, b in [((2, 11), (5, 6)), ((5, 6), (8, 9)), ((8, 9), (11, 3)), ((11, 3), (14, 5))]:
        line(a[0], a[1], b[0], b[1], accent)
    # 1: a period, a calendar page.
    o = 16
    for y in (3, 14):
        line(o + 2, y, o + 13, y, ink)
    for x in (o + 2, o + 13):
        line(x, 3, x, 14, ink)
    line(o + 2, 6, o + 13, 6, accent)
    for y in (8, 11):
        for x in (o + 4, o + 7, o + 10):
            put(x, y, ink)
            put(x + 1, y, ink)
    # 2: a short code, a key cap with a digit.
    o = 32
    for y in (2, 13):
        line(o + 2, y, o + 13, y, ink)
    for x in (o + 2, o + 13):
        line(x, 2, x, 13, ink)
    line(o + 3, 14, o + 14, 14, accent)
    line(o + 14, 3, o + 14, 14, accent)
    line(o + 6, 5, o + 8, 4, ink)
    line(o + 8, 4, o + 8, 11, ink)
    line(o + 6, 11, o + 10, 11, ink)
    # 3: exit, a door with an arrow.
    o = 48
    line(o + 2, 2, o + 2, 14, ink)
    line(o + 2, 2, o + 8, 2, ink)
    line(o + 2, 14, o + 8, 14, ink)
    line(o + 8, 2, o + 8, 5, ink)
    line(o + 8, 11, o + 8, 14, ink)
    line(o + 6, 8, o + 14, 8, accent)
    line(o + 11, 5, o + 14, 8, accent)
    line(o + 11, 11, o + 14, 8, accent)
    return w, h, px


if __name__ == '__main__':
    out = sys.argv[1] if len(sys.argv) > 1 else '.'
    png(f'{out}/133.png', *strip((250, 250, 250), (255, 255, 160)))
    png(f'{out}/134.png', *strip((32, 32, 128), (200, 32, 32)))
