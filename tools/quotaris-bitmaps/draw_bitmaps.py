#!/usr/bin/env python3
"""Draws the program's bitmaps into quotaris/res/bitmaps (run by hand; the PNGs are committed).

304: the loading picture (400x240): a dark blue field with a rising price line and bars.
128: the program's icon (32x32): a red and green candle pair on dark blue.
199: the notification-area icon (16x16): the same candle pair, drawn for the small size.
130: the news unit's small icons (four of 12x12 on magenta): bullet, new, document, star.
136: the hand cursor over the logon banner (32x32, transparent, hot spot 9,1).
139: the drawing-tools bar's images (twelve of 16x15 on light grey), one per tool 32774-32785.
269: the logon dialog's banner (520x98, the picture control's size).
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

    kind = 6 if len(pixels[0][0]) == 4 else 2
    data = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, kind, 0, 0, 0))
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


def tray_icon():
    w = h = 16
    px = [[(16, 32, 80) for x in range(w)] for y in range(h)]
    for x in range(w):
        px[0][x] = px[h - 1][x] = (90, 120, 190)
    for y in range(h):
        px[y][0] = px[y][w - 1] = (90, 120, 190)
    for y in range(2, 14):
        px[y][5] = (220, 40, 40)
    for y in range(4, 11):
        for x in range(3, 8):
            px[y][x] = (220, 40, 40)
    for y in range(3, 14):
        px[y][11] = (40, 200, 80)
    for y in range(6, 12):
        for x in range(9, 14):
            px[y][x] = (40, 200, 80)
    png(os.path.join(OUT, "199.png"), w, h, px)


def line(px, x0, y0, x1, y1, colour):
    steps = max(abs(x1 - x0), abs(y1 - y0)) or 1
    for s in range(steps + 1):
        x = x0 + (x1 - x0) * s // steps
        y = y0 + (y1 - y0) * s // steps
        if 0 <= y < len(px) and 0 <= x < len(px[0]):
            px[y][x] = colour


def news_icons():
    w, h = 48, 12
    mg = (255, 0, 255)
    px = [[mg for x in range(w)] for y in range(h)]
    orange, red, white, gold = (255, 128, 0), (220, 30, 30), (235, 235, 235), (255, 200, 40)
    for y in range(3, 9):  # bullet
        for x in range(3, 9):
            if (x - 5.5) ** 2 + (y - 5.5) ** 2 <= 9:
                px[y][x] = orange
    for y in range(2, 10):  # "new": a red tag
        for x in range(13, 23):
            px[y][x] = red
    for x in range(15, 21):
        px[6][x] = white
    for y in range(1, 11):  # document
        for x in range(27, 35):
            px[y][x] = white
    for y in (3, 5, 7, 9):
        line(px, 28, y, 33, y, (90, 90, 90))
    for i in range(5):  # star
        line(px, 42, 1, 37 + i * 2, 10, gold)
        line(px, 37, 4, 47 - i, 4 + i, gold)
    png(os.path.join(OUT, "130.png"), w, h, px)


def hand_cursor():
    w = h = 32
    clear, black, white = (0, 0, 0, 0), (0, 0, 0, 255), (255, 255, 255, 255)
    px = [[clear for x in range(w)] for y in range(h)]
    shape = [
        "        ##          ",
        "       #..#         ",
        "       #..#         ",
        "       #..#         ",
        "       #..###       ",
        "       #..#..###    ",
        "       #..#..#..##  ",
        "   ### #..#..#..#.# ",
        "   #..##........#.# ",
        "   #...#..........# ",
        "    #.............# ",
        "    #.............# ",
        "     #............# ",
        "     #...........#  ",
        "      #..........#  ",
        "      #.........#   ",
        "       #........#   ",
        "       ##########   ",
    ]
    for y, row in enumerate(shape):
        for x, c in enumerate(row):
            if c == "#":
                px[y][x + 1] = black
            elif c == ".":
                px[y][x + 1] = white
    png(os.path.join(OUT, "136.png"), w, h, px)


def tools_bar():
    w, h = 16 * 12, 15
    grey, ink, red, green, blue = (192, 192, 192), (0, 0, 0), (200, 0, 0), (0, 140, 0), (0, 0, 200)
    px = [[grey for x in range(w)] for y in range(h)]
    def at(i, pts, colour):
        for (x0, y0, x1, y1) in pts:
            line(px, 16 * i + x0, y0, 16 * i + x1, y1, colour)
    at(0, [(4, 2, 4, 12), (4, 2, 11, 9), (4, 12, 7, 9), (7, 9, 11, 9), (7, 9, 9, 13)], ink)  # pointer
    at(1, [(2, 12, 13, 2)], blue)  # trend line
    at(2, [(1, 7, 14, 7)], blue)  # horizontal line
    at(3, [(2, 13, 14, 1), (2, 13, 14, 7), (2, 13, 8, 1)], blue)  # Gann angles
    at(4, [(2, 1, 2, 13), (5, 1, 5, 13), (9, 1, 9, 13), (14, 1, 14, 13)], blue)  # Fibonacci periods
    at(5, [(1, 11, 14, 6), (1, 5, 14, 0)], green)  # support and pressure
    at(6, [(2, 13, 14, 3), (2, 13, 14, 9), (2, 13, 9, 1)], red)  # support/resistance fan
    for k in range(13):  # arc
        import math
        a = math.pi * k / 12
        px[12 - int(9 * math.sin(a))][16 * 7 + 8 + int(6 * math.cos(a))] = blue
    at(8, [(7, 2, 7, 13), (7, 2, 3, 6), (7, 2, 11, 6)], red)  # up arrow
    at(9, [(7, 1, 7, 12), (7, 12, 3, 8), (7, 12, 11, 8)], green)  # down arrow
    at(10, [(3, 2, 12, 2), (7, 2, 7, 13), (5, 13, 9, 13)], ink)  # text
    at(11, [(3, 2, 12, 12), (12, 2, 3, 12), (4, 2, 13, 12), (13, 2, 4, 12)], red)  # delete all
    png(os.path.join(OUT, "139.png"), w, h, px)


def banner():
    w, h = 520, 98
    px = [[(12 + y // 4, 30 + y // 3, 80 + y // 2) for x in range(w)] for y in range(h)]
    import math
    for x in range(w):  # a rising price line
        y = int(80 - x * 0.1 - 8 * math.sin(x / 18.0))
        for d in (0, 1):
            px[y + d][x] = (255, 200, 60)
    for i, x in enumerate(range(10, w - 10, 12)):  # volume bars
        v = 6 + int(10 * (0.5 + 0.5 * math.sin(i * 1.3)))
        colour = (200, 50, 50) if math.sin(i * 0.8) > 0 else (50, 170, 90)
        for y in range(h - 4 - v, h - 4):
            for dx in range(6):
                px[y][x + dx] = colour
    for x in range(w):
        px[0][x] = px[h - 1][x] = (90, 120, 190)
    png(os.path.join(OUT, "269.png"), w, h, px)


if __name__ == "__main__":
    os.makedirs(OUT, exist_ok=True)
    loading()
    icon()
    tray_icon()
    news_icons()
    hand_cursor()
    tools_bar()
    banner()
