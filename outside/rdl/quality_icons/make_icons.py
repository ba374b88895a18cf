#!/usr/bin/env python3
"""Draws the quality page's list icons (32 x 32, 24-bit with a mask) into
this folder. Run it by hand after a change; the icons are checked in."""
import os
import struct

SIZE = 32
HERE = os.path.dirname(os.path.abspath(__file__))


def write_icon(name, pixel):
    """pixel(x, y) -> (r, g, b) or None for transparent; y from the top."""
    rows = []
    mask_rows = []
    for y in reversed(range(SIZE)):
        row = bytearray()
        bits = 0
        mask = bytearray()
        for x in range(SIZE):
            p = pixel(x, y)
            if p is None:
                row += b"\0\0\0"
                bits |= 0x80 >> (x % 8)
            else:
                row += bytes((p[2], p[1], p[0]))
            if x % 8 == 7:
                mask.append(bits)
                bits = 0
        rows.append(bytes(row))
        mask_rows.append(bytes(mask))  # 4 bytes a row: already aligned
    image = b"".join(rows) + b"".join(mask_rows)
    header = struct.pack("<IiiHHIIiiII", 40, SIZE, SIZE * 2, 1, 24, 0, len(image), 0, 0, 0, 0)
    data = header + image
    directory = struct.pack("<HHH", 0, 1, 1) + struct.pack("<BBBBHHII", SIZE, SIZE, 0, 0, 1, 24, len(data), 22)
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(directory + data)


def page(inner):
    """A sheet of paper with a border; inner(x, y) draws inside it."""
    def pixel(x, y):
        if x < 4 or x > 27 or y < 1 or y > 30:
            return None
        if x in (4, 27) or y in (1, 30):
            return (64, 64, 64)
        return inner(x, y) or (255, 255, 255)
    return pixel


def bands(colours):
    def inner(x, y):
        if 6 <= y <= 26 and 7 <= x <= 24:
            return colours[(y - 6) * len(colours) // 21]
        return None
    return inner


def dots(rule):
    def inner(x, y):
        if 5 <= y <= 27 and 6 <= x <= 25 and rule(x, y):
            return (0, 0, 0)
        return None
    return inner


ICONS = {
    "mono.ico": page(bands([(0, 0, 0), (96, 96, 96), (160, 160, 160), (224, 224, 224)])),
    "colour.ico": page(bands([(0, 160, 224), (224, 0, 128), (240, 208, 0), (0, 0, 0)])),
    "photo.ico": page(bands([(80, 150, 230), (120, 200, 120), (40, 120, 40), (200, 160, 100)])),
    "graphics.ico": page(bands([(255, 0, 0), (0, 200, 0), (0, 0, 255), (255, 255, 0)])),
    "pattern.ico": page(dots(lambda x, y: (x // 2 + y // 2) % 2 == 0)),
    "diffusion.ico": page(dots(lambda x, y: (x * 7 + y * 13 + (x * y) % 5) % 4 == 0)),
    "cluster.ico": page(dots(lambda x, y: (x % 6 - 2.5) ** 2 + (y % 6 - 2.5) ** 2 < 4)),
    "fine.ico": page(dots(lambda x, y: (x + y) % 3 == 0)),
}

if __name__ == "__main__":
    for name, pixel in ICONS.items():
        write_icon(name, pixel)
