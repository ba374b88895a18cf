#!/usr/bin/env python3
"""Writes the scanner window's pictures into pictures/ (committed; run again
after a change): the tab pictures of the Enhancement dialog and the grey-out
pattern. Pixels of the key colour RGB(0, 128, 128) are transparent when the
pictures are drawn."""
import os
import struct

KEY = (0, 128, 128)
HERE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "pictures")


def write_bmp24(path, rows):
    """rows: top-down lists of (r, g, b)."""
    height, width = len(rows), len(rows[0])
    stride = (width * 3 + 3) & ~3
    bits = bytearray()
    for row in reversed(rows):
        line = bytearray()
        for r, g, b in row:
            line += bytes((b, g, r))
        line += bytes(stride - len(line))
        bits += line
    header = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(bits), 2835, 2835, 0, 0)
    with open(path, "wb") as f:
        f.write(b"BM" + struct.pack("<IHHI", 14 + 40 + len(bits), 0, 0, 14 + 40) + header + bits)


def write_bmp1(path, rows):
    """rows: top-down lists of 0/1 (1 shows the background colour)."""
    height, width = len(rows), len(rows[0])
    stride = ((width + 31) // 32) * 4
    bits = bytearray()
    for row in reversed(rows):
        line = bytearray(stride)
        for x, v in enumerate(row):
            if v:
                line[x // 8] |= 0x80 >> (x % 8)
        bits += line
    header = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 1, 0, len(bits), 2835, 2835, 2, 0)
    palette = bytes((0, 0, 0, 0, 255, 255, 255, 0))
    with open(path, "wb") as f:
        f.write(b"BM" + struct.pack("<IHHI", 14 + 40 + 8 + len(bits), 0, 0, 14 + 40 + 8) + header + palette + bits)


def canvas(width, height):
    return [[KEY] * width for _ in range(height)]


def levels_picture():
    """A histogram over a grey ramp with three level markers, in red."""
    w, h = 40, 16
    rows = canvas(w, h)
    red, dark = (200, 0, 0), (120, 0, 0)
    heights = [2, 3, 5, 8, 10, 11, 10, 9, 7, 8, 9, 10, 8, 6, 4, 3, 2, 2]
    for i, bar in enumerate(heights):
        x = 2 + 2 * i
        for y in range(11 - bar, 11):
            rows[y][x] = red
            rows[y][x + 1] = red
    for x in range(2, w - 2):
        rows[11][x] = dark
    for x in (3, 19, 36):
        rows[13][x] = dark
        rows[14][x - 1] = rows[14][x] = rows[14][x + 1] = dark
    return rows


def tonal_map_picture():
    """A tone curve in a square box, in blue."""
    w, h = 36, 16
    rows = canvas(w, h)
    blue, dark = (0, 0, 200), (0, 0, 120)
    for x in range(10, 26):
        rows[0][x] = rows[15][x] = dark
    for y in range(16):
        rows[y][10] = rows[y][25] = dark
    for i in range(14):
        t = i / 13.0
        y = 14 - round(13 * (3 * t * t - 2 * t * t * t))
        rows[y][11 + i] = blue
        rows[max(1, y - 1)][11 + i] = blue
    return rows


def grey_pattern():
    return [[(x + y) % 2 for x in range(8)] for y in range(8)]


def main():
    os.makedirs(HERE, exist_ok=True)
    write_bmp24(os.path.join(HERE, "tab_levels.bmp"), levels_picture())
    write_bmp24(os.path.join(HERE, "tab_tonal_map.bmp"), tonal_map_picture())
    write_bmp1(os.path.join(HERE, "grey_pattern.bmp"), grey_pattern())


if __name__ == "__main__":
    main()
