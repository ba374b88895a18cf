#!/usr/bin/env python3
"""Writes the paper plug-in's icons and pictures into this folder (committed;
run again after a change): the 32 x 32 paper icons of the paper list and the
48 x 48 pictures of copies, media and orientation. The pictures' magenta
(255, 0, 255) is transparent when they are drawn."""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
MAGENTA = (255, 0, 255)
WHITE, BLACK, GREY = (255, 255, 255), (0, 0, 0), (128, 128, 128)
BLUE, RED = (40, 80, 200), (200, 30, 30)

DIGITS = {
    "1": ["010", "110", "010", "010", "111"],
    "2": ["111", "001", "111", "100", "111"],
    "A": ["01110", "10001", "10001", "11111", "10001", "10001", "10001"],
}


def canvas(w, h, fill):
    return [[fill] * w for _ in range(h)]


def rect(rows, x0, y0, x1, y1, fill, border=BLACK):
    for y in range(y0, y1 + 1):
        for x in range(x0, x1 + 1):
            edge = x in (x0, x1) or y in (y0, y1)
            rows[y][x] = border if edge else fill


def glyph(rows, ch, x, y, colour=BLACK):
    for dy, line in enumerate(DIGITS[ch]):
        for dx, bit in enumerate(line):
            if bit == "1":
                rows[y + dy][x + dx] = colour


def line(rows, x0, y0, x1, y1, colour):
    steps = max(abs(x1 - x0), abs(y1 - y0)) or 1
    for i in range(steps + 1):
        rows[round(y0 + (y1 - y0) * i / steps)][round(x0 + (x1 - x0) * i / steps)] = colour


def write_bmp24(path, rows):
    height, width = len(rows), len(rows[0])
    stride = (width * 3 + 3) & ~3
    bits = bytearray()
    for row in reversed(rows):
        data = bytearray()
        for r, g, b in row:
            data += bytes((b, g, r))
        bits += data + bytes(stride - len(data))
    header = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(bits), 2835, 2835, 0, 0)
    with open(path, "wb") as f:
        f.write(b"BM" + struct.pack("<IHHI", 14 + 40 + len(bits), 0, 0, 54) + header + bits)


def write_ico(path, rows):
    """32 x 32, 32 bits a pixel; None pixels are transparent."""
    size = len(rows)
    colour = bytearray()
    mask = bytearray()
    for row in reversed(rows):
        bits = 0
        line_mask = bytearray(4)
        for x, p in enumerate(row):
            if p is None:
                colour += bytes((0, 0, 0, 0))
                line_mask[x // 8] |= 0x80 >> (x % 8)
            else:
                colour += bytes((p[2], p[1], p[0], 255))
        mask += line_mask
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, len(colour) + len(mask), 0, 0, 0, 0)
    image = header + colour + mask
    directory = struct.pack("<HHH", 0, 1, 1) + struct.pack("<BBBBHHII", size, size, 0, 0, 1, 32, len(image), 22)
    with open(path, "wb") as f:
        f.write(directory + image)


def sheet_icon(w, h, envelope=False, card=False):
    rows = [[None] * 32 for _ in range(32)]
    x0, y0 = (32 - w) // 2, (32 - h) // 2
    rect(rows, x0, y0, x0 + w - 1, y0 + h - 1, WHITE)
    if envelope:
        line(rows, x0, y0, x0 + w // 2, y0 + h // 2, GREY)
        line(rows, x0 + w - 1, y0, x0 + w // 2, y0 + h // 2, GREY)
    elif card:
        for y in range(y0 + 4, y0 + h - 2, 3):
            line(rows, x0 + 2, y, x0 + w - 3, y, BLUE)
    else:
        for y in range(y0 + 3, y0 + h - 3, 3):
            line(rows, x0 + 3, y, x0 + w - 4, y, GREY)
    return rows


# Icon id: (width, height, kind) on a 32 x 32 field.
ICONS = {
    2109: (22, 28, "sheet"),     # letter and other sheets
    2151: (19, 31, "sheet"),     # legal
    2155: (20, 27, "sheet"),     # executive
    2163: (19, 27, "sheet"),     # B5
    2165: (15, 21, "sheet"),     # A5
    2167: (21, 30, "sheet"),     # A4
    2174: (11, 16, "sheet"),     # A6, postcard
    2175: (14, 22, "sheet"),     # statement
    2147: (26, 16, "card"),      # index cards
    2149: (22, 13, "envelope"),  # small envelopes, photo sizes
    2157: (29, 14, "envelope"),  # DL
    2159: (21, 15, "envelope"),  # C6
    2161: (29, 20, "envelope"),  # C5
    2169: (29, 13, "envelope"),  # #9
    2171: (31, 14, "envelope"),  # #11
    2173: (30, 13, "envelope"),  # #10
    2176: (29, 20, "envelope"),  # B5 envelope
}


def copies_picture(collated, many, reverse):
    rows = canvas(48, 48, MAGENTA)
    if not many:
        order = ["1"]
    elif collated:
        order = ["1", "2", "1", "2"]
    else:
        order = ["1", "1", "2", "2"]
    if reverse:
        order.reverse()
    for i, ch in enumerate(order):
        x, y = 4 + i * 8, 4 + i * 6
        rect(rows, x, y, x + 15, y + 20, WHITE)
        glyph(rows, ch, x + 6, y + 8)
    if reverse:
        line(rows, 40, 44, 46, 44, RED)
        line(rows, 40, 44, 43, 41, RED)
        line(rows, 40, 44, 43, 47 - 1, RED)
    return rows


def media_picture(fill, mark=None):
    rows = canvas(48, 48, MAGENTA)
    rect(rows, 10, 4, 37, 43, fill)
    if mark == "shine":
        line(rows, 14, 38, 33, 9, WHITE)
        line(rows, 15, 38, 34, 9, WHITE)
    elif mark == "film":
        for y in range(8, 40, 4):
            line(rows, 13, y, 34, y, (200, 200, 220))
    elif mark == "shirt":
        rect(rows, 16, 16, 31, 34, BLUE, BLUE)
        rect(rows, 12, 16, 35, 21, BLUE, BLUE)
    elif mark == "photo":
        rect(rows, 13, 8, 34, 25, (120, 180, 240), (120, 180, 240))
        for x in range(13, 35):
            top = 25 - max(0, 8 - abs(x - 22))
            for y in range(top, 26):
                rows[y][x] = (60, 140, 60)
    return rows


def orientation_picture(landscape):
    rows = canvas(48, 48, MAGENTA)
    if landscape:
        rect(rows, 4, 10, 43, 37, WHITE)
        glyph(rows, "A", 21, 20)
    else:
        rect(rows, 10, 4, 37, 43, WHITE)
        glyph(rows, "A", 21, 20)
    return rows


def main():
    for ident, (w, h, kind) in ICONS.items():
        write_ico(os.path.join(HERE, "paper_%d.ico" % ident),
                  sheet_icon(w, h, envelope=kind == "envelope", card=kind == "card"))
    pictures = {
        2177: copies_picture(False, False, True),
        2178: copies_picture(True, True, True),
        2179: copies_picture(False, False, False),
        2180: copies_picture(False, True, False),
        2181: copies_picture(False, True, True),
        2182: copies_picture(True, True, False),
        2183: media_picture((250, 250, 255), "shine"),   # glossy
        2184: media_picture((235, 240, 245), "film"),    # transparency
        2185: media_picture(WHITE, "shirt"),             # iron-on
        2186: media_picture((245, 240, 225)),            # matte
        2187: media_picture(WHITE),                      # plain
        2188: media_picture((235, 245, 255)),            # inkjet
        2189: orientation_picture(True),
        2190: orientation_picture(False),
        2193: media_picture(WHITE, "photo"),             # photo
    }
    for ident, rows in pictures.items():
        write_bmp24(os.path.join(HERE, "picture_%d.bmp" % ident), rows)


if __name__ == "__main__":
    main()
