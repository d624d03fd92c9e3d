#!/usr/bin/env python3
"""Draws the status bar's and ticker's bitmaps into quotaris/res/bitmaps (run by hand; the PNGs
are committed).

130: ticker bullets, two 12x12 images on magenta (0 stock node, 1 text node).
131: connection icons, four 16x16 images on black (offline, logged on without quote server,
     connected but not logged on, online).
279: ticker speed icons, six 16x16 images on white (-20, -50, -100, 20, 50, 100).
327: the logo of the bar's left corner (48x18).
334: the user icon of the share message (32x32).
"""
import math
import os

from draw_bitmaps import OUT, png


def canvas(w, h, colour):
    return [[colour for _ in range(w)] for _ in range(h)]


def disc(px, cx, cy, r, colour):
    for y in range(len(px)):
        for x in range(len(px[0])):
            if (x - cx) ** 2 + (y - cy) ** 2 <= r * r:
                px[y][x] = colour


def bullets():
    w, h = 24, 12
    px = canvas(w, h, (255, 0, 255))
    # 0: a yellow diamond for a stock line
    for y in range(12):
        for x in range(12):
            if abs(x - 5.5) + abs(y - 5.5) <= 4.5:
                px[y][x] = (255, 210, 0)
    # 1: a red dot with a light rim for a notice
    disc(px, 17.5, 5.5, 4.6, (250, 250, 250))
    disc(px, 17.5, 5.5, 3.6, (230, 40, 40))
    png(os.path.join(OUT, "130.png"), w, h, px)


def connection():
    w, h = 64, 16
    px = canvas(w, h, (0, 0, 0))
    colours = [(128, 128, 128), (240, 150, 30), (240, 220, 40), (40, 210, 80)]
    for i, colour in enumerate(colours):
        ox = i * 16
        # signal bars: as many lit as the state says
        for b in range(4):
            lit = b <= i if i > 0 else False
            c = colour if lit else (70, 70, 70)
            top = 12 - 3 * b
            for y in range(top, 14):
                for x in range(ox + 2 + 3 * b, ox + 4 + 3 * b):
                    px[y][x] = c
        # a plug dot on the right
        disc(px, ox + 13, 4, 2.2, colour)
    png(os.path.join(OUT, "131.png"), w, h, px)


def speeds():
    w, h = 96, 16
    px = canvas(w, h, (255, 255, 255))
    for i, (direction, count) in enumerate([(-1, 1), (-1, 2), (-1, 3), (1, 1), (1, 2), (1, 3)]):
        ox = i * 16
        colour = (40, 90, 200) if direction < 0 else (200, 60, 40)
        width = 4
        start = 8 - (count * width) // 2
        for c in range(count):
            x0 = start + c * width
            for y in range(3, 13):
                d = abs(y - 8)
                x = x0 + (d if direction > 0 else width - 1 - d) // 2 + 1
                for dx in range(2):
                    if 0 <= x + dx < 16:
                        px[y][ox + x + dx] = colour
    png(os.path.join(OUT, "279.png"), w, h, px)


def logo():
    w, h = 48, 18
    px = canvas(w, h, (39, 36, 47))
    # a gold "V" and a rising red line
    for y in range(3, 15):
        t = (y - 3) / 11
        for x in (int(4 + 5 * t), int(14 - 5 * t)):
            for dx in range(2):
                px[y][x + dx] = (230, 180, 40)
    prev = None
    for x in range(20, 45):
        y = int(13 - (x - 20) * 0.35 - 2 * math.sin(x * 0.6))
        px[y][x] = (230, 50, 50)
        px[y + 1][x] = (230, 50, 50)
    png(os.path.join(OUT, "327.png"), w, h, px)


def user():
    w, h = 32, 32
    px = canvas(w, h, (20, 40, 90))
    disc(px, 15.5, 10, 6, (240, 200, 160))
    for y in range(18, 30):
        half = 4 + (y - 18)
        for x in range(max(0, 16 - half), min(32, 16 + half)):
            px[y][x] = (60, 140, 220)
    png(os.path.join(OUT, "334.png"), w, h, px)


if __name__ == "__main__":
    bullets()
    connection()
    speeds()
    logo()
    user()
