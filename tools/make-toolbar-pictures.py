#!/usr/bin/env python3
"""Writes the main toolbar's pictures of the built-in commands (20 x 20, 24-bit
BMP, magenta transparent) into resources/bitmaps. Each picture is drawn by a
small function below from rectangles, lines, circles and letter patterns; run
it again after changing one; the files are committed."""
import os, sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from bmp24 import bmp24  # noqa: E402

W = H = 20
M = (255, 0, 255)
K, G, L, WH = (0, 0, 0), (128, 128, 128), (192, 192, 192), (255, 255, 255)
B, DB, R, N, DN = (0, 64, 200), (0, 0, 128), (200, 0, 0), (0, 150, 0), (0, 100, 0)
Y, O, BR, PK = (255, 220, 0), (230, 140, 0), (150, 90, 30), (255, 170, 170)

PICTURES = {}


def picture(name):
    def put(f):
        p = [[M] * W for _ in range(H)]
        f(p)
        PICTURES[name] = p
        return f
    return put


def px(p, x, y, c):
    if 0 <= x < W and 0 <= y < H:
        p[y][x] = c


def rect(p, x0, y0, x1, y1, c, fill=None):
    for y in range(y0, y1 + 1):
        for x in range(x0, x1 + 1):
            if x in (x0, x1) or y in (y0, y1):
                px(p, x, y, c)
            elif fill:
                px(p, x, y, fill)


def line(p, x0, y0, x1, y1, c):
    dx, dy = abs(x1 - x0), -abs(y1 - y0)
    sx, sy = (1 if x0 < x1 else -1), (1 if y0 < y1 else -1)
    err = dx + dy
    while True:
        px(p, x0, y0, c)
        if (x0, y0) == (x1, y1):
            return
        e2 = 2 * err
        if e2 >= dy:
            err += dy
            x0 += sx
        if e2 <= dx:
            err += dx
            y0 += sy


def circle(p, cx, cy, r, c, fill=None):
    for y in range(cy - r, cy + r + 1):
        for x in range(cx - r, cx + r + 1):
            d = (x - cx) ** 2 + (y - cy) ** 2
            if d <= r * r + r:
                px(p, x, y, c if d >= (r - 1) * (r - 1) + (r - 1) or not fill else fill)


def pattern(p, x0, y0, rows, colours):
    for dy, row in enumerate(rows):
        for dx, ch in enumerate(row):
            if ch in colours:
                px(p, x0 + dx, y0 + dy, colours[ch])


def page(p, x0=4, y0=1, x1=15, y1=18, fill=WH):
    rect(p, x0, y0, x1, y1, K, fill)


def lines(p, x0, x1, ys, c=G):
    for y in ys:
        line(p, x0, y, x1, y, c)


def magnifier(p, cx, cy, r):
    circle(p, cx, cy, r, K, (200, 230, 255))
    for i in range(4):
        px(p, cx + r + i, cy + r + i, BR)
        px(p, cx + r + i + 1, cy + r + i, BR)


def arrow_down(p, x, y0, y1, c):
    line(p, x, y0, x, y1, c)
    line(p, x - 2, y1 - 2, x, y1, c)
    line(p, x + 2, y1 - 2, x, y1, c)


def letter(p, x0, y0, ch, c):
    font = {
        "W": ["K...K", "K...K", "K.K.K", "K.K.K", "KK.KK", "K...K"],
        "X": ["K...K", ".K.K.", "..K..", "..K..", ".K.K.", "K...K"],
        "G": [".KKK.", "K....", "K.KKK", "K...K", "K...K", ".KKK."],
        "?": [".KKK.", "K...K", "...K.", "..K..", ".....", "..K.."],
    }
    pattern(p, x0, y0, font[ch], {"K": c})


def sort_bars(p, lengths):
    for i, n in enumerate(lengths):
        rect(p, 2, 3 + i * 4, 2 + n, 4 + i * 4, B, B)
    arrow_down(p, 16, 3, 16, K)


@picture("SORT_ACS")
def _(p):
    sort_bars(p, [2, 5, 8, 11])


@picture("SORT_DES")
def _(p):
    sort_bars(p, [11, 8, 5, 2])


@picture("CHANGE")
def _(p):
    page(p, 2, 1, 13, 18)
    lines(p, 4, 11, [4, 7, 10])
    for i in range(9):  # a pencil across the page
        x, y = 8 + i, 16 - i
        px(p, x, y, K)
        px(p, x + 1, y, Y)
        px(p, x + 1, y + 1, O)
        px(p, x + 2, y + 1, K)
    px(p, 7, 17, K)
    px(p, 8, 17, PK)


@picture("ADD")
def _(p):
    page(p, 2, 1, 13, 18)
    lines(p, 4, 11, [4, 7, 10])
    rect(p, 13, 10, 15, 18, DN, N)
    rect(p, 10, 13, 18, 15, DN, N)
    rect(p, 14, 11, 14, 17, N, N)
    rect(p, 11, 14, 17, 14, N, N)


@picture("HELPMOUSE")
def _(p):
    pattern(p, 2, 2, ["K", "KK", "KWK", "KWWK", "KWWWK", "KWWWWK", "KWWWWWK", "KWWWKKKK", "KWKWK", "KK.KWK",
                      "K...KWK", "....KWK", ".....K"], {"K": K, "W": WH})
    letter(p, 12, 7, "?", B)
    letter(p, 13, 7, "?", B)


@picture("CUT")
def _(p):
    line(p, 5, 2, 12, 12, K)
    line(p, 6, 2, 13, 12, G)
    line(p, 14, 2, 7, 12, K)
    line(p, 13, 2, 6, 12, G)
    circle(p, 5, 15, 3, R, WH)
    circle(p, 14, 15, 3, R, WH)


def small_page(p, x0, y0):
    rect(p, x0, y0, x0 + 9, y0 + 11, K, WH)
    lines(p, x0 + 2, x0 + 7, [y0 + 3, y0 + 5, y0 + 7, y0 + 9], B)


@picture("COPY")
def _(p):
    small_page(p, 2, 2)
    small_page(p, 8, 7)


@picture("PASTE")
def _(p):
    rect(p, 2, 3, 13, 18, K, BR)
    rect(p, 5, 1, 10, 4, K, L)
    small_page(p, 8, 7)


@picture("DELETE")
def _(p):
    for i in range(12):
        for d in (0, 1):
            px(p, 4 + i + d, 4 + i, R)
            px(p, 15 - i + d, 4 + i, R)


@picture("UNDO")
def _(p):
    for y in range(4, 14):  # the arc on the right
        for x in range(3, 18):
            d = (x - 10) ** 2 + (y - 11) ** 2
            if 25 <= d <= 40 and (x >= 10 or y < 11):
                px(p, x, y, B)
    pattern(p, 2, 2, ["..B", ".BB", "BBB", ".BB", "..B"], {"B": B})
    line(p, 5, 4, 9, 4, B)
    line(p, 5, 5, 9, 5, B)


@picture("FIND")
def _(p):
    magnifier(p, 8, 8, 5)


@picture("REPLACE")
def _(p):
    magnifier(p, 6, 6, 4)
    rect(p, 11, 12, 18, 18, K, WH)
    lines(p, 13, 16, [14, 16], B)
    arrow_down(p, 15, 2, 10, R)


@picture("OPEN")
def _(p):
    rect(p, 1, 5, 7, 7, K, Y)
    rect(p, 1, 7, 15, 17, K, Y)
    for i in range(7):  # the lifted front of the folder
        line(p, 4 + i // 2, 10 + i, 18 - i // 3, 10 + i, O if 0 < i < 6 else K)
    px(p, 15, 3, N)
    line(p, 13, 3, 17, 3, N)
    line(p, 17, 3, 17, 6, N)


@picture("DISKETTE")
def _(p):
    rect(p, 2, 2, 17, 17, K, B)
    rect(p, 5, 2, 14, 8, K, L)
    rect(p, 11, 3, 12, 7, K, K)
    rect(p, 4, 11, 15, 17, K, WH)
    lines(p, 6, 13, [13, 15], G)


@picture("PREVIEW")
def _(p):
    page(p, 2, 1, 13, 18)
    lines(p, 4, 11, [4, 6, 8])
    magnifier(p, 11, 11, 4)


@picture("JOURNAL")
def _(p):
    rect(p, 3, 1, 16, 18, K, (120, 40, 40))
    rect(p, 6, 2, 15, 17, K, WH)
    lines(p, 8, 14, [5, 8, 11, 14], B)
    for y in (4, 8, 12, 16):
        px(p, 4, y, L)


@picture("FILTER")
def _(p):
    for i in range(8):  # the funnel
        line(p, 2 + i, 3 + i, 17 - i, 3 + i, B if i else K)
        px(p, 2 + i, 3 + i, K)
        px(p, 17 - i, 3 + i, K)
    rect(p, 8, 11, 11, 17, K, B)


@picture("CALCULATOR")
def _(p):
    rect(p, 3, 1, 16, 18, K, L)
    rect(p, 5, 3, 14, 6, K, (200, 230, 200))
    for row in range(3):
        for col in range(3):
            rect(p, 5 + col * 3, 8 + row * 3, 6 + col * 3, 9 + row * 3, K, WH if col < 2 else O)


@picture("WBNAVIG")
def _(p):
    circle(p, 10, 10, 8, K, WH)
    for i in range(6):
        line(p, 10 - i // 2, 3 + i, 10 + i // 2, 3 + i, R)
        line(p, 10 - i // 2, 17 - i, 10 + i // 2, 17 - i, B)
    px(p, 10, 10, K)


@picture("REINIT")
def _(p):
    for y in range(H):
        for x in range(W):
            d = (x - 10) ** 2 + (y - 10) ** 2
            if 30 <= d <= 56 and not (x > 12 and y < 8) and not (x < 8 and y > 12):
                px(p, x, y, N)
    pattern(p, 12, 2, ["NNNNN", ".NNNN", "..NNN", "...NN", "....N"], {"N": DN})
    pattern(p, 3, 13, ["N....", "NN...", "NNN..", "NNNN.", "NNNNN"], {"N": DN})


@picture("GARANT")
def _(p):
    rect(p, 2, 2, 17, 17, K, R)
    pattern(p, 6, 6, [".WWWW.", "W.....", "W..WWW", "W....W", "W....W", ".WWWW."], {"W": WH})
    pattern(p, 7, 6, [".WWWW.", "W.....", "W..WWW", "W....W", "W....W", ".WWWW."], {"W": WH})


def office(p, fill, ch):
    rect(p, 2, 2, 17, 17, K, fill)
    shapes = {"W": ["WW.....WW", "WW.....WW", "WW..W..WW", "WW.WWW.WW", "WWWW.WWWW", "WWW...WWW", "WW.....WW"],
              "X": ["WW...WW", ".WW.WW.", "..WWW..", "...W...", "..WWW..", ".WW.WW.", "WW...WW"]}
    rows = shapes[ch]
    pattern(p, 10 - len(rows[0]) // 2, 6, rows, {"W": WH})


@picture("WORD")
def _(p):
    office(p, B, "W")


@picture("EXCEL")
def _(p):
    office(p, DN, "X")


@picture("OOCALC")
def _(p):
    page(p)
    for y in range(4, 17, 3):
        line(p, 5, y, 14, y, N)
    for x in (5, 9, 14):
        line(p, x, 4, x, 16, N)
    rect(p, 6, 5, 8, 6, (200, 240, 200), (200, 240, 200))


@picture("OOWRITER")
def _(p):
    page(p)
    lines(p, 6, 13, [4, 6, 8, 10, 12], B)
    lines(p, 6, 10, [14], B)


if __name__ == "__main__":
    out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "resources", "bitmaps")
    for name, rows in PICTURES.items():
        with open(os.path.join(out, name + ".bmp"), "wb") as f:
            f.write(bmp24(rows, 3780))
