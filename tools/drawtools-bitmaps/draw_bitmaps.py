#!/usr/bin/env python3
"""Draws the drawing tools' bitmaps into quotaris/drawtools/res/bitmaps (run by hand; the PNGs are
committed). Magenta (255, 0, 255) is the transparent colour of 137, 138, 196 and 245; black that
of 208.

137: arrows, four 9x14 images: green up arrow, the same inverted, red down arrow, inverted.
138: trade marks, eight 9x6 images in pairs (the first of a pair is the erasing look, the second
     the normal one): buy to open, buy to close (up arrows), sell to close, sell to open (down).
170: colour swatches, seventeen 10x10 squares in the order of the figure colour table, one
     spare red square at the end.
171: pen styles, five 60x10 samples: solid, dash, dot, dash-dot, dash-dot-dot.
172: pen widths, seven 60x10 samples of lines 1 to 7 pixels thick.
196: ex-rights mark, one 6x12 image: a small blue flag on its pole.
208: minute-chart signal marks, four 5x5 images: red up, green down, yellow dot, white dot.
245: exchange-signal mark, one 6x12 image: a small gold diamond over a stem.
"""
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "..", "quotaris", "drawtools", "res", "bitmaps")
MAGENTA = (255, 0, 255)


def png(name, pixels):
    h, w = len(pixels), len(pixels[0])
    raw = b"".join(b"\0" + bytes(v for px in row for v in px) for row in pixels)

    def chunk(kind, data):
        c = kind + data
        return struct.pack(">I", len(data)) + c + struct.pack(">I", zlib.crc32(c) & 0xFFFFFFFF)

    data = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0))
    data += chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
    with open(os.path.join(OUT, name + ".png"), "wb") as f:
        f.write(data)


def canvas(w, h, fill):
    return [[fill for _ in range(w)] for _ in range(h)]


def arrow(px, x0, w, h, up, fg, bg):
    """An arrow in the image at x0: a head of w columns and a shaft of 3."""
    for y in range(h):
        for x in range(w):
            px[y][x0 + x] = bg
    mid = w // 2
    head = (w + 1) // 2
    for y in range(h):
        yy = y if up else h - 1 - y
        if yy < head:
            half = yy
        else:
            half = 1
        for x in range(w):
            if abs(x - mid) <= half:
                px[y][x0 + x] = fg


def arrows137():
    px = canvas(36, 14, MAGENTA)
    green, red = (0, 200, 0), (255, 40, 40)
    arrow(px, 0, 9, 14, True, green, MAGENTA)
    arrow(px, 9, 9, 14, True, MAGENTA, green)
    arrow(px, 18, 9, 14, False, red, MAGENTA)
    arrow(px, 27, 9, 14, False, MAGENTA, red)
    png("137", px)


def trade138():
    px = canvas(72, 6, MAGENTA)
    looks = [(True, (255, 63, 64)), (True, (255, 150, 40)), (False, (0, 255, 255)), (False, (0, 200, 120))]
    for pair, (up, colour) in enumerate(looks):
        for k in range(2):
            x0 = (pair * 2 + k) * 9
            fg = colour if k == 1 else (255 - colour[0], 255 - colour[1], 255 - colour[2])
            for y in range(6):
                yy = y if up else 5 - y
                half = min(yy, 4)
                for x in range(9):
                    if abs(x - 4) <= half:
                        px[y][x0 + x] = fg
    png("138", px)


COLOURS = [0x000000, 0x000080, 0x008000, 0x008080, 0x800000, 0x800080, 0x808000, 0xC0C0C0,
           0x808080, 0x0000FF, 0x00FF00, 0x00FFFF, 0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF, 0x0000FF]


def swatches170():
    px = canvas(170, 10, (0, 0, 0))
    for i, c in enumerate(COLOURS):
        rgb = (c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF)  # COLORREF is 0x00BBGGRR
        for y in range(10):
            for x in range(10):
                edge = x in (0, 9) or y in (0, 9)
                px[y][i * 10 + x] = (128, 128, 128) if edge else rgb
    png("170", px)


def styles171():
    px = canvas(300, 10, (255, 255, 255))
    patterns = [[1], [1] * 6 + [0] * 3, [1, 0], [1] * 6 + [0] * 2 + [1, 0, 0], [1] * 6 + [0] * 2 + [1, 0, 1, 0, 0]]
    for i, pat in enumerate(patterns):
        for x in range(4, 56):
            if pat[(x - 4) % len(pat)]:
                px[5][i * 60 + x] = (0, 0, 0)
    png("171", px)


def widths172():
    px = canvas(420, 10, (255, 255, 255))
    for i in range(7):
        w = i + 1
        top = 5 - w // 2
        for y in range(top, top + w):
            for x in range(4, 56):
                px[y][i * 60 + x] = (0, 0, 0)
    png("172", px)


def exrights196():
    px = canvas(6, 12, MAGENTA)
    blue = (80, 160, 255)
    for y in range(12):
        px[y][0] = (200, 200, 200)
    for y in range(0, 6):
        for x in range(1, 6 - abs(y - 2) // 1 if y < 5 else 2):
            px[y][x] = blue
    png("196", px)


def minute208():
    px = canvas(20, 5, (0, 0, 0))
    red, green, yellow, white = (255, 50, 50), (40, 220, 40), (255, 230, 0), (255, 255, 255)
    for y in range(5):
        for x in range(5):
            if abs(x - 2) <= y:
                px[y][x] = red
            if abs(x - 2) <= 4 - y:
                px[y][5 + x] = green
            if (x - 2) ** 2 + (y - 2) ** 2 <= 4:
                px[y][10 + x] = yellow
                px[y][15 + x] = white
    png("208", px)


def exchange245():
    px = canvas(6, 12, MAGENTA)
    gold = (255, 200, 0)
    for y in range(6):
        for x in range(6):
            if abs(x - 2.5) + abs(y - 2.5) <= 3:
                px[y][x] = gold
    for y in range(6, 12):
        px[y][2] = px[y][3] = (230, 230, 230)
    png("245", px)


if __name__ == "__main__":
    os.makedirs(OUT, exist_ok=True)
    arrows137()
    trade138()
    swatches170()
    styles171()
    widths172()
    exrights196()
    minute208()
    exchange245()
