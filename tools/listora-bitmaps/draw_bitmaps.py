#!/usr/bin/env python3
"""Draws the stock-list library's bitmaps as 24-bit PNG files into listora/res/bitmaps/<id>.png.

Run by hand after changing a drawing; the PNG files are committed. Pure white and pure black are
the transparency keys of the tab strip, so faces never use them except where they must vanish,
and edges are never blended into a key colour.
"""
import os
import struct
import sys
import zlib

WHITE = (255, 255, 255)
BLACK = (0, 0, 0)
DARK_RED = (132, 0, 0)
RED = (220, 30, 30)
CHEVRON = (250, 250, 250)


class Image:
    def __init__(self, w, h, fill=BLACK):
        self.w, self.h = w, h
        self.px = [[fill] * w for _ in range(h)]

    def set(self, x, y, c):
        if 0 <= x < self.w and 0 <= y < self.h:
            self.px[y][x] = c

    def rect(self, x0, y0, x1, y1, c):  # right and bottom exclusive
        for y in range(max(0, y0), min(self.h, y1)):
            for x in range(max(0, x0), min(self.w, x1)):
                self.px[y][x] = c

    def frame(self, x0, y0, x1, y1, c):
        for x in range(x0, x1):
            self.set(x, y0, c)
            self.set(x, y1 - 1, c)
        for y in range(y0, y1):
            self.set(x0, y, c)
            self.set(x1 - 1, y, c)

    def triangle(self, pts, c, outline=False):
        (ax, ay), (bx, by), (cx, cy) = pts

        def edge(px, py, qx, qy, x, y):
            return (qx - px) * (y - py) - (qy - py) * (x - px)

        area = edge(ax, ay, bx, by, cx, cy)
        for y in range(self.h):
            for x in range(self.w):
                fx, fy = x + 0.5, y + 0.5
                e = [edge(ax, ay, bx, by, fx, fy), edge(bx, by, cx, cy, fx, fy), edge(cx, cy, ax, ay, fx, fy)]
                inside = all(v >= 0 for v in e) if area > 0 else all(v <= 0 for v in e)
                if not inside:
                    continue
                if outline:
                    near = min(abs(v) / max(1e-9, ((q[0] - p[0]) ** 2 + (q[1] - p[1]) ** 2) ** 0.5)
                               for v, p, q in zip(e, [(ax, ay), (bx, by), (cx, cy)], [(bx, by), (cx, cy), (ax, ay)]))
                    if near > 1.0:
                        continue
                self.px[y][x] = c

    def png(self):
        raw = b"".join(b"\0" + bytes(v for p in row for v in p) for row in self.px)

        def chunk(kind, data):
            return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

        return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", self.w, self.h, 8, 2, 0, 0, 0))
                + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def gradient(img, top, bottom, x0=0, y0=0, x1=None, y1=None):
    x1 = img.w if x1 is None else x1
    y1 = img.h if y1 is None else y1
    for y in range(y0, y1):
        t = (y - y0) / max(1, y1 - y0 - 1)
        c = tuple(int(a + (b - a) * t) for a, b in zip(top, bottom))
        img.rect(x0, y, x1, y + 1, c)


def face(w, h, top, bottom, frame=None, rounded=False):
    img = Image(w, h, WHITE)
    gradient(img, top, bottom)
    if frame:
        img.frame(0, 0, w, h, frame)
    if rounded:  # lower corners cut away in the white key
        for x, y in [(0, h - 1), (1, h - 1), (0, h - 2), (w - 1, h - 1), (w - 2, h - 1), (w - 1, h - 2)]:
            img.set(x, y, WHITE)
    return img


def arrow_button(w, h, direction):
    """Dark button with a white chevron (a V two pixels thick) and a dark-red frame."""
    img = Image(w, h, (40, 40, 48))
    img.frame(0, 0, w, h, DARK_RED)
    for k in range(4):
        for t in range(2):
            for x, y in ((2 + k + t, 4 + k), (9 - k - t, 4 + k)):
                if direction == "down":
                    img.set(x, y, CHEVRON)
                elif direction == "up":
                    img.set(x, h - 1 - y, CHEVRON)
                elif direction == "right":
                    img.set(y, x, CHEVRON)
                else:
                    img.set(w - 1 - y, x, CHEVRON)
    return img


def red_arrow(w, h, direction):
    """Red arrow button of the tab strip."""
    img = Image(w, h, (60, 0, 0))
    gradient(img, (120, 10, 10), (60, 0, 0))
    img.frame(0, 0, w, h, DARK_RED)
    cx, cy = w / 2, h / 2
    tri = {
        "left": [(cx + 3, cy - 5), (cx + 3, cy + 5), (cx - 3, cy)],
        "right": [(cx - 3, cy - 5), (cx - 3, cy + 5), (cx + 3, cy)],
        "up": [(cx - 5, cy + 3), (cx + 5, cy + 3), (cx, cy - 3)],
        "down": [(cx - 5, cy - 3), (cx + 5, cy - 3), (cx, cy + 3)],
    }[direction]
    img.triangle(tri, (255, 80, 80))
    return img


def bitmaps():
    out = {}
    # Sort marks: red arrows on black, 6 x 14; 7052 head at the top (descending), 7053 at the bottom.
    up = Image(6, 14)
    up.triangle([(0, 5), (6, 5), (3, 0)], (255, 0, 0))
    up.rect(2, 5, 4, 14, (255, 0, 0))
    out[7052] = up
    down = Image(6, 14)
    down.triangle([(0, 9), (6, 9), (3, 14)], (255, 0, 0))
    down.rect(2, 0, 4, 9, (255, 0, 0))
    out[7053] = down
    # Period sort key: a white triangle outline on black, 16 x 14.
    key = Image(16, 14)
    key.triangle([(3, 11), (13, 11), (8, 2)], (250, 250, 250), outline=True)
    out[7040] = key
    # Drop-down marks, black transparent.
    mark = Image(5, 9)
    mark.triangle([(0, 0), (0, 9), (5, 4.5)], (250, 250, 250))
    out[7020] = mark
    bar = Image(9, 9)
    bar.rect(0, 0, 9, 2, DARK_RED)
    bar.triangle([(0, 3), (9, 3), (4.5, 9)], (255, 40, 40))
    out[7054] = bar
    # Tab faces, white transparent.
    out[7010] = face(77, 22, (210, 40, 40), (110, 0, 0), DARK_RED)
    out[7011] = face(75, 16, (150, 150, 150), (80, 80, 80), (60, 60, 60))
    out[7012] = face(76, 20, (160, 160, 160), (70, 70, 70), (60, 60, 60))
    out[7013] = face(75, 16, (248, 248, 248), (200, 200, 200), (128, 128, 128))
    out[7014] = face(77, 22, (230, 60, 50), (120, 0, 0), DARK_RED)
    out[7015] = face(75, 18, (255, 170, 60), (200, 100, 0), (140, 60, 0))
    out[7016] = face(76, 16, (130, 130, 130), (60, 60, 60), (50, 50, 50))
    out[7047] = face(46, 16, (30, 60, 150), (10, 20, 80), (0, 0, 60), rounded=True)
    out[7048] = face(45, 16, (30, 60, 150), (10, 20, 80), (0, 0, 60), rounded=True)
    out[7049] = face(46, 16, (90, 90, 90), (40, 40, 40), (30, 30, 30), rounded=True)
    out[7050] = face(45, 16, (90, 90, 90), (40, 40, 40), (30, 30, 30), rounded=True)
    out[7060] = face(70, 16, (140, 140, 140), (60, 60, 60), (50, 50, 50))
    out[7061] = face(70, 16, (210, 40, 40), (110, 0, 0), DARK_RED)
    for bid, h in ((7055, 77), (7056, 84), (7059, 80)):
        img = Image(16, h, WHITE)
        for x in range(16):
            t = x / 15
            img.rect(x, 0, x + 1, h, tuple(int(a + (b - a) * t) for a, b in zip((150, 150, 150), (70, 70, 70))))
        img.frame(0, 0, 16, h, (60, 60, 60) if bid != 7056 else DARK_RED)
        out[bid] = img
    out[7057] = red_arrow(17, 22, "left")
    out[7058] = red_arrow(17, 22, "right")
    out[7018] = red_arrow(17, 16, "down")
    out[7034] = red_arrow(17, 16, "up")
    chev = Image(16, 16)
    for off in (2, 7):
        chev.triangle([(off, 3), (off, 13), (off + 5, 8)], (230, 20, 20))
    out[7062] = chev
    sep_h = Image(20, 8)
    gradient(sep_h, (70, 0, 0), (20, 0, 0))
    sep_h.rect(0, 3, 20, 4, DARK_RED)
    out[7022] = sep_h
    sep_v = Image(8, 20)
    for x in range(8):
        sep_v.rect(x, 0, x + 1, 20, (70 - 6 * x, 0, 0))
    sep_v.rect(3, 0, 4, 20, DARK_RED)
    out[7026] = sep_v
    # Scroll-bar parts: dark arrow buttons, a black track with a dark-red edge line, a grey thumb.
    out[7025] = arrow_button(12, 12, "up")
    out[7021] = arrow_button(12, 12, "down")
    alt = arrow_button(12, 12, "down")
    alt.rect(3, 9, 9, 10, CHEVRON)
    out[7051] = alt
    out[7023] = arrow_button(12, 12, "left")
    out[7024] = arrow_button(12, 12, "right")
    vt = Image(12, 1)
    vt.set(0, 0, DARK_RED)
    vt.set(11, 0, DARK_RED)
    out[7028] = vt
    ht = Image(1, 12)
    ht.set(0, 0, DARK_RED)
    ht.set(0, 11, DARK_RED)
    out[7027] = ht
    top = Image(8, 8, (40, 40, 48))
    top.rect(1, 2, 7, 8, (150, 150, 150))
    top.rect(2, 1, 6, 2, (150, 150, 150))
    top.rect(2, 2, 3, 8, (190, 190, 190))
    out[7031] = top
    body = Image(8, 10, (40, 40, 48))
    body.rect(1, 0, 7, 10, (150, 150, 150))
    body.rect(2, 0, 3, 10, (190, 190, 190))
    out[7033] = body
    start = Image(9, 8, (40, 40, 48))
    start.rect(2, 1, 9, 7, (150, 150, 150))
    start.rect(1, 2, 2, 6, (150, 150, 150))
    start.rect(2, 2, 9, 3, (190, 190, 190))
    out[7029] = start
    hbody = Image(10, 8, (40, 40, 48))
    hbody.rect(0, 1, 10, 7, (150, 150, 150))
    hbody.rect(0, 2, 10, 3, (190, 190, 190))
    out[7030] = hbody
    return out


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "..", "listora", "res", "bitmaps")
    os.makedirs(folder, exist_ok=True)
    for bid, img in sorted(bitmaps().items()):
        with open(os.path.join(folder, f"{bid}.png"), "wb") as f:
            f.write(img.png())
    print(f"{len(bitmaps())} bitmaps in {os.path.normpath(folder)}")


if __name__ == "__main__":
    main()
