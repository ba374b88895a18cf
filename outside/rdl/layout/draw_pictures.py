#!/usr/bin/env python3
"""Draws the layout plug-in's stand-in icons and bitmaps (run once; the
results are kept beside this script): alignment and duplex icons, the
preview's sample page, its two duplex markers and two banner pages."""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def canvas(w, h, colour):
    return [[colour for _ in range(w)] for _ in range(h)]


def rect(img, x0, y0, x1, y1, colour):
    for y in range(y0, y1):
        for x in range(x0, x1):
            img[y][x] = colour


def frame(img, colour):
    h, w = len(img), len(img[0])
    rect(img, 0, 0, w, 1, colour)
    rect(img, 0, h - 1, w, h, colour)
    rect(img, 0, 0, 1, h, colour)
    rect(img, w - 1, 0, w, h, colour)


def write_bmp(name, img):
    h, w = len(img), len(img[0])
    stride = (w * 3 + 3) & ~3
    rows = b""
    for row in reversed(img):
        line = b"".join(struct.pack("BBB", b, g, r) for (r, g, b) in row)
        rows += line + b"\0" * (stride - len(line))
    header = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 24, 0, len(rows), 2835, 2835, 0, 0)
    data = b"BM" + struct.pack("<IHHI", 14 + len(header) + len(rows), 0, 0, 14 + len(header)) + header + rows
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(data)


def write_ico(name, img):
    """32 x 32, 32 bits a pixel; None is transparent."""
    h, w = len(img), len(img[0])
    xor = b""
    for row in reversed(img):
        for p in row:
            xor += struct.pack("BBBB", 0, 0, 0, 0) if p is None else struct.pack("BBBB", p[2], p[1], p[0], 255)
    mask_stride = ((w + 31) // 32) * 4
    mask = b""
    for row in reversed(img):
        bits = bytearray(mask_stride)
        for x, p in enumerate(row):
            if p is None:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bytes(bits)
    header = struct.pack("<IiiHHIIiiII", 40, w, h * 2, 1, 32, 0, len(xor) + len(mask), 0, 0, 0, 0)
    image = header + xor + mask
    data = struct.pack("<HHH", 0, 1, 1) + struct.pack("<BBBBHHII", w, h, 0, 0, 1, 32, len(image), 22) + image
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(data)


BLACK = (0, 0, 0)
WHITE = (255, 255, 255)
GREY = (128, 128, 128)


def align_icon(where):
    img = canvas(32, 32, None)
    widths = [24, 16, 28, 12, 20]
    for i, width in enumerate(widths):
        x0 = 2 if where == "left" else (30 - width if where == "right" else (32 - width) // 2)
        rect(img, x0, 5 + i * 5, x0 + width, 7 + i * 5, BLACK)
    return img


def duplex_icon(kind):
    img = canvas(32, 32, None)
    rect(img, 4, 4, 22, 28, WHITE)
    frame_sheet = [(4, 4, 22, 5), (4, 27, 22, 28), (4, 4, 5, 28), (21, 4, 22, 28)]
    for r in frame_sheet:
        rect(img, *r, BLACK)
    for i in range(4):
        rect(img, 7, 8 + i * 4, 19, 9 + i * 4, GREY)
    if kind != "none":
        # A second sheet behind, turned over the long (right) or short (bottom) edge.
        if kind == "long":
            rect(img, 22, 8, 28, 30, (0, 120, 255))
        else:
            rect(img, 8, 28, 28, 31, (200, 0, 200))
    return img


def sample_page():
    img = canvas(64, 80, WHITE)
    rect(img, 6, 6, 58, 34, (0, 0, 255))       # a picture
    rect(img, 14, 12, 30, 28, (255, 255, 0))   # the sun in it
    for i in range(6):
        rect(img, 6, 40 + i * 6, 58 - (i % 3) * 8, 43 + i * 6, GREY)
    return img


def marker(left, right):
    img = canvas(24, 16, right)
    rect(img, 0, 0, 12, 16, left)
    frame(img, BLACK)
    return img


def banner(colour):
    img = canvas(96, 24, WHITE)
    rect(img, 4, 4, 92, 20, colour)
    return img


write_ico("align_left.ico", align_icon("left"))
write_ico("align_centre.ico", align_icon("centre"))
write_ico("align_right.ico", align_icon("right"))
write_ico("duplex_none.ico", duplex_icon("none"))
write_ico("duplex_long.ico", duplex_icon("long"))
write_ico("duplex_short.ico", duplex_icon("short"))
write_bmp("sample_page.bmp", sample_page())
write_bmp("flip_short.bmp", marker((200, 0, 200), (255, 200, 0)))
write_bmp("flip_long.bmp", marker((0, 160, 0), (255, 200, 0)))
write_bmp("banner_first.bmp", banner((255, 128, 0)))
write_bmp("banner_second.bmp", banner((0, 200, 200)))
