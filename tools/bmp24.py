"""The 24-bit BMP file of a picture given as rows of (r, g, b), top row first;
shared by the scripts that draw the program's pictures."""
import struct


def bmp24(rows, pixels_per_metre=2835):
    height, width = len(rows), len(rows[0])
    stride = (width * 3 + 3) & ~3
    pixels = b""
    for r in reversed(rows):
        line = b"".join(bytes(c[::-1]) for c in r)
        pixels += line + b"\0" * (stride - len(line))
    header = struct.pack("<2sIHHI", b"BM", 54 + len(pixels), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(pixels), pixels_per_metre, pixels_per_metre,
                       0, 0)
    return header + info + pixels
