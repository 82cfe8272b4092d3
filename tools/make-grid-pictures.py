#!/usr/bin/env python3
"""Writes the table grid's small pictures (24-bit BMP), its column-resize
cursor (.cur) and the table frames' icon (.ico, 16 and 32 pixels) into
resources/bitmaps from the character drawings below.
Run it again after changing a drawing; the files it writes are committed."""
import os, struct, sys

# Colours of the drawings; "." is white (drawn as the cell's background),
# "m" magenta (replaced by the button face).
PALETTE = {".": (255, 255, 255), "k": (0, 0, 0), "r": (160, 0, 0), "g": (128, 128, 128),
           "y": (255, 220, 96), "o": (176, 128, 32), "m": (255, 0, 255), "b": (0, 0, 160)}

PICTURES = {
    "LINEPTR": """
.........
.k.......
.kk......
.kkk.....
.kkkk....
.kkkkk...
.kkkkkk..
.kkkkk...
.kkkk....
.kkk.....
.kk......
.k.......
.........""",
    "LINEPTRMOD": """
.........
.r.......
.rr......
.rrr.....
.rrrr....
.rrrrr...
.rrrrrr..
.rrrrr...
.rrrr....
.rrr.....
.rr......
.r.......
.........""",
    "PLUSMARK": """
.........
....k....
.k..k..k.
..k.k.k..
...kkk...
.kkkkkkk.
...kkk...
..k.k.k..
.k..k..k.
....k....
.........""",
    "FOLDER": """
mmmmmmmmmmmmmmmm
mmoooooommmmmmmm
mmoyyyyyommmmmmm
mooooooooooooomm
moyyyyyyyyyyyyom
moyyyyyyyyyyyyom
moyyyyyyyyyyyyom
moyyyyyyyyyyyyom
moyyyyyyyyyyyyom
moyyyyyyyyyyyyom
moooooooooooooom
mmmmmmmmmmmmmmmm""",
    "RETFOLDER": """
mmmmmmmmmmmmmmmm
mmoooooommmmmmmm
mmoyyyyyommmmmmm
mooooooooooooomm
moyyyyyybyyyyyom
moyyyyybbbyyyyom
moyyyybbbbbyyyom
moyyyyyybyyyyyom
moyyyyyybbbbyyom
moyyyyyyyyyyyyom
moooooooooooooom
mmmmmmmmmmmmmmmm""",
}

# The resize cursor: "k" black, "." white, " " transparent; the hot spot is the black "@".
CURSOR = """
                                
                                
                                
                                
                                
                                
               ...              
               .k.              
               .k.              
               .k.              
      ..       .k.       ..     
     .k.       .k.       .k.    
    .kk........kkk........kk.   
   .kkkkkkkkkkkk@kkkkkkkkkkkkk. 
    .kk........kkk........kk.   
     .k.       .k.       .k.    
      ..       .k.       ..     
               .k.              
               .k.              
               .k.              
               ...              
                                
                                
                                
                                
                                
                                
                                
                                
                                
                                
                                """


def rows_of(drawing):
    return [r for r in drawing.split("\n") if r != ""]


def bmp24(rows):
    h, w = len(rows), len(rows[0])
    stride = (w * 3 + 3) & ~3
    pixels = b""
    for r in reversed(rows):
        line = b"".join(bytes(PALETTE[c][::-1]) for c in r)
        pixels += line + b"\0" * (stride - len(line))
    header = struct.pack("<2sIHHI", b"BM", 54 + len(pixels), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    return header + info + pixels


def cur(drawing):
    rows = drawing.split("\n")[1:33]
    rows = [(r + " " * 32)[:32] for r in rows]
    hot = next((x, y) for y, r in enumerate(rows) for x, c in enumerate(r) if c == "@")
    xor, mask = b"", b""
    for r in reversed(rows):  # bottom-up
        xbits = mbits = 0
        for x, c in enumerate(r):
            bit = 1 << (31 - x)
            if c == " ":
                mbits |= bit          # transparent: AND 1, XOR 0
            elif c == ".":
                xbits |= bit          # white: AND 0, XOR 1
        xor += struct.pack(">I", xbits)
        mask += struct.pack(">I", mbits)
    info = struct.pack("<IiiHHIIiiII", 40, 32, 64, 1, 1, 0, len(xor) + len(mask), 0, 0, 2, 0)
    palette = bytes([0, 0, 0, 0, 255, 255, 255, 0])
    image = info + palette + xor + mask
    head = struct.pack("<HHH", 0, 2, 1)
    entry = struct.pack("<BBBBHHII", 32, 32, 0, 0, hot[0], hot[1], len(image), 6 + 16)
    return head + entry + image


# The splitter cursor of split table frames: the resize cursor turned upright.
def upright(drawing):
    rows = [(r + " " * 32)[:32] for r in drawing.split("\n")[1:33]]
    return "\n" + "\n".join("".join(rows[y][x] for y in range(32)) for x in range(32))


# The table frames' icon: a sheet with a blue header row and grey cell lines;
# " " is transparent. Drawn for each size so the small one stays sharp.
ICON_COLOURS = dict(PALETTE, w=(255, 255, 255), h=(64, 96, 176), l=(176, 176, 176))
def table_drawing(n):
    s = n // 16
    left, right, top, bottom = 0, n - 1, 2 * s, n - 1 - s
    header = top + 3 * s
    cols = [left + (right - left) * i // 3 for i in (1, 2)]
    lines = [header + (bottom - header) * i // 3 for i in (1, 2)]
    rows = []
    for y in range(n):
        r = ""
        for x in range(n):
            if y < top or y > bottom:
                r += " "
            elif x in (left, right) or y in (top, bottom):
                r += "k"
            elif y <= header:
                r += "k" if y == header else "h"
            elif x in cols or y in lines:
                r += "l"
            else:
                r += "w"
        rows.append(r)
    return rows
def ico(sizes):
    images = []
    for n in sizes:
        rows = table_drawing(n)
        pixels, mask = b"", b""
        for r in reversed(rows):  # bottom-up
            bits = 0
            for x, c in enumerate(r):
                if c == " ":
                    pixels += b"\0\0\0\0"
                    bits |= 1 << (31 - x)
                else:
                    pixels += bytes(ICON_COLOURS[c][::-1]) + b"\xff"
            mask += struct.pack(">I", bits)
        info = struct.pack("<IiiHHIIiiII", 40, n, 2 * n, 1, 32, 0, len(pixels) + len(mask), 0, 0, 0, 0)
        images.append((n, info + pixels + mask))
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for n, image in images:
        out += struct.pack("<BBBBHHII", n, n, 0, 0, 1, 32, len(image), offset)
        offset += len(image)
    return out + b"".join(image for _, image in images)
def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "resources", "bitmaps")
    for name, drawing in PICTURES.items():
        with open(os.path.join(out, name + ".bmp"), "wb") as f:
            f.write(bmp24(rows_of(drawing)))
    with open(os.path.join(out, "HSPLIT.cur"), "wb") as f:
        f.write(cur(CURSOR))
    with open(os.path.join(out, "VSPLIT.cur"), "wb") as f:
        f.write(cur(upright(CURSOR)))
    with open(os.path.join(out, "TABLE.ico"), "wb") as f:
        f.write(ico((16, 32)))


main()
