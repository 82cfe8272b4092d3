#!/usr/bin/env python3
"""Writes the print preview's toolbar pictures (20 x 20, 24-bit BMP, magenta
transparent) into resources/bitmaps. The pictures are drawn by the small
functions below; run it again after changing one; the files are committed."""
import os, sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from bmp24 import bmp24  # noqa: E402

W = H = 20
M, K, G, L, WH, B, R = (255, 0, 255), (0, 0, 0), (128, 128, 128), (192, 192, 192), (255, 255, 255), (0, 0, 160), (176, 0, 0)


def canvas():
    return [[M] * W for _ in range(H)]


def rect(p, x0, y0, x1, y1, c, fill=None):
    for y in range(y0, y1 + 1):
        for x in range(x0, x1 + 1):
            edge = x in (x0, x1) or y in (y0, y1)
            if edge:
                p[y][x] = c
            elif fill:
                p[y][x] = fill


def triangle(p, tip_x, cy, half, left, c):
    # A filled triangle whose tip points left or right.
    for i in range(half + 1):
        x = tip_x + (i if left else -i)
        for y in range(cy - i, cy + i + 1):
            p[y][x] = c


def bar(p, x, y0, y1, c):
    for y in range(y0, y1 + 1):
        p[y][x] = p[y][x + 1] = c


def printer(p):
    rect(p, 5, 2, 14, 8, K, WH)        # paper in
    rect(p, 2, 8, 17, 14, K, L)         # body
    rect(p, 5, 13, 14, 18, K, WH)       # paper out
    for x in range(7, 13):
        p[15][x] = p[17][x] = G
    p[10][15] = (0, 160, 0)


def digit_one(p, x, y, c):
    for dy in range(5):
        p[y + dy][x] = c
    p[y + 1][x - 1] = c


def page(p):
    rect(p, 4, 1, 15, 18, K, WH)


PICTURES = {}


def picture(name):
    def put(f):
        p = canvas()
        f(p)
        PICTURES[name] = p
        return f
    return put


@picture("TO_FIRST")
def _(p):
    bar(p, 4, 4, 15, B)
    triangle(p, 7, 9, 5, True, B)
    for y in range(4, 16):
        p[y][7] = B


@picture("TO_PREV")
def _(p):
    triangle(p, 6, 9, 6, True, B)


@picture("TO_NEXT")
def _(p):
    triangle(p, 13, 9, 6, False, B)


@picture("TO_LAST")
def _(p):
    bar(p, 14, 4, 15, B)
    triangle(p, 12, 9, 5, False, B)


@picture("PRINT")
def _(p):
    printer(p)


@picture("PRINT_CUR")
def _(p):
    printer(p)
    digit_one(p, 10, 3, R)


@picture("PRINT_PRM")
def _(p):
    printer(p)
    for x in range(7, 13):
        p[4][x] = p[6][x] = R


@picture("PRINT_SETUP")
def _(p):
    page(p)
    rect(p, 6, 3, 13, 16, G)           # the margins


@picture("CLOSE_PREVIEW")
def _(p):
    page(p)
    for i in range(8):
        p[6 + i][6 + i] = p[6 + i][13 - i] = R
        p[6 + i][7 + i] = p[6 + i][12 - i] = R


@picture("HELP")
def _(p):
    shape = ["..KKKK..", ".KK..KK.", ".....KK.", "....KK..", "...KK...", "...KK...", "........", "...KK...",
             "...KK..."]
    for dy, row in enumerate(shape):
        for dx, ch in enumerate(row):
            if ch == "K":
                p[5 + dy][6 + dx] = B


out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "resources", "bitmaps")
for name, rows in PICTURES.items():
    with open(os.path.join(out, name + ".bmp"), "wb") as f:
        f.write(bmp24(rows))
