#!/usr/bin/env python3
"""Draws the status pictures of CVStatus.ini into pictures/ (run by hand after
a change; the pictures are checked in). Each is a small Windows bitmap of
32 x 32 pixels: a symbol on a plain ground. Pictures whose ground is 0x008000
are drawn by the status page with that colour transparent; the others opaque.
They come in 1, 4, 8 and 24 bits, bottom-up and one top-down, so the page's
reader sees every form it accepts."""
import os
import struct

SIZE = 32
KEY = (0, 128, 0)
WHITE = (255, 255, 255)
BLACK = (0, 0, 0)


def shape(kind, x, y):
    """True where the symbol of this kind covers the pixel (y from the top)."""
    cx, cy = x - 15.5, y - 15.5
    if kind == "circle":
        return cx * cx + cy * cy < 110
    if kind == "ring":
        return 60 < cx * cx + cy * cy < 150
    if kind == "sheet":
        return 8 <= x <= 23 and 4 <= y <= 27
    if kind == "drop":
        return (cx * cx + (cy - 4) ** 2 < 64) or (abs(cx) < (y - 2) / 2.2 and y < 18)
    if kind == "cross":
        return abs(cx - cy) < 3 or abs(cx + cy) < 3
    if kind == "bar":
        return 4 <= x <= 27 and 12 <= y <= 19
    if kind == "moon":
        return cx * cx + cy * cy < 120 and (cx - 5) ** 2 + (cy - 4) ** 2 > 80
    if kind == "arrow":
        return (12 <= x <= 19 and y >= 12) or (abs(cx) < (16 - y) and y < 16 and y > 2)
    return False


def pixels(kind, ground, ink):
    return [[ink if shape(kind, x, y) else ground for x in range(SIZE)] for y in range(SIZE)]


def write(path, rows, bits, top_down=False):
    """rows: list of rows (top first) of (r, g, b)."""
    palette = []
    if bits <= 8:
        for row in rows:
            for c in row:
                if c not in palette:
                    palette.append(c)
        assert len(palette) <= (1 << bits)
        palette += [BLACK] * ((1 << bits) - len(palette))
    row_bytes = ((SIZE * bits + 31) // 32) * 4
    data = bytearray()
    order = rows if top_down else list(reversed(rows))
    for row in order:
        line = bytearray(row_bytes)
        for x, c in enumerate(row):
            if bits == 24:
                line[x * 3:x * 3 + 3] = bytes((c[2], c[1], c[0]))
            else:
                index = palette.index(c)
                bit = x * bits
                shift = 8 - bits - (bit % 8)
                line[bit // 8] |= index << shift
        data += line
    table = b"".join(bytes((c[2], c[1], c[0], 0)) for c in palette)
    header = struct.pack("<IiiHHIIiiII", 40, SIZE, -SIZE if top_down else SIZE, 1, bits, 0, len(data), 2835, 2835,
                         len(palette), 0)
    offset = 14 + len(header) + len(table)
    file_header = struct.pack("<2sIHHI", b"BM", offset + len(data), 0, 0, offset)
    with open(path, "wb") as f:
        f.write(file_header + header + table + data)


PICTURES = {
    # name: (symbol, ground, ink, bits, top-down)
    "ready.bmp": ("circle", KEY, (0, 160, 255), 24, False),
    "printing.bmp": ("sheet", KEY, WHITE, 8, False),
    "busy.bmp": ("ring", KEY, (0, 0, 200), 24, True),
    "paper.bmp": ("sheet", (255, 255, 200), (200, 120, 0), 4, False),
    "jam.bmp": ("cross", (255, 230, 230), (200, 0, 0), 24, False),
    "inklow.bmp": ("drop", KEY, (255, 200, 0), 8, False),
    "inkempty.bmp": ("drop", (255, 255, 255), (220, 0, 0), 4, False),
    "cover.bmp": ("bar", KEY, (120, 120, 120), 8, False),
    "error.bmp": ("cross", WHITE, BLACK, 1, False),
    "sleeping.bmp": ("moon", KEY, (60, 60, 160), 24, False),
    "scanning.bmp": ("arrow", (230, 255, 230), (0, 120, 0), 8, True),
}


def main():
    folder = os.path.join(os.path.dirname(os.path.abspath(__file__)), "pictures")
    os.makedirs(folder, exist_ok=True)
    for name, (kind, ground, ink, bits, top_down) in PICTURES.items():
        write(os.path.join(folder, name), pixels(kind, ground, ink), bits, top_down)


if __name__ == "__main__":
    main()
