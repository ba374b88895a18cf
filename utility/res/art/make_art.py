#!/usr/bin/env python3
"""Draws the settings utility's pictures, cursor and icon into this folder.

Plain Python, no imaging package: each picture is a small list of filled
shapes on a canvas, written as a Windows bitmap (8 bits with a 256-entry
colour table, or 24 bits), a cursor or an icon. Run it again after changing
a picture and commit what it writes.
"""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


class Canvas:
    def __init__(self, w, h, fill):
        self.w, self.h = w, h
        self.px = [[fill] * w for _ in range(h)]

    def rect(self, l, t, r, b, c):
        for y in range(max(0, t), min(self.h, b)):
            for x in range(max(0, l), min(self.w, r)):
                self.px[y][x] = c

    def frame(self, l, t, r, b, c, width=1):
        self.rect(l, t, r, t + width, c)
        self.rect(l, b - width, r, b, c)
        self.rect(l, t, l + width, b, c)
        self.rect(r - width, t, r, b, c)

    def ellipse(self, l, t, r, b, c):
        cx, cy = (l + r - 1) / 2, (t + b - 1) / 2
        rx, ry = max((r - l) / 2, 0.5), max((b - t) / 2, 0.5)
        for y in range(max(0, t), min(self.h, b)):
            for x in range(max(0, l), min(self.w, r)):
                if ((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2 <= 1.0:
                    self.px[y][x] = c

    def colours(self):
        seen = []
        for row in self.px:
            for c in row:
                if c not in seen:
                    seen.append(c)
        return seen


def bmp_info(w, h, bits, table):
    header = struct.pack('<IiiHHIIiiII', 40, w, h, 1, bits, 0, 0, 2835, 2835, len(table), 0)
    return header + b''.join(struct.pack('<BBBB', c[2], c[1], c[0], 0) for c in table)


def bmp_rows(canvas, bits, index=None):
    data = b''
    for y in range(canvas.h - 1, -1, -1):
        row = canvas.px[y]
        if bits == 8:
            line = bytes(index[c] for c in row)
        else:
            line = b''.join(struct.pack('<BBB', c[2], c[1], c[0]) for c in row)
        data += line + b'\0' * ((4 - len(line) % 4) % 4)
    return data


def write_bmp(name, canvas, bits):
    table = []
    index = None
    if bits == 8:
        used = canvas.colours()
        assert len(used) <= 256, name
        table = used + [(0, 0, 0)] * (256 - len(used))
        index = {c: i for i, c in enumerate(used)}
    info = bmp_info(canvas.w, canvas.h, bits, table)
    rows = bmp_rows(canvas, bits, index)
    offset = 14 + len(info)
    with open(os.path.join(HERE, name), 'wb') as f:
        f.write(b'BM' + struct.pack('<IHHI', offset + len(rows), 0, 0, offset) + info + rows)


def icon_image(canvas, mask_colour):
    """An icon or cursor image: 8-bit colours, then the AND mask."""
    used = [c for c in canvas.colours() if c != mask_colour] + [(0, 0, 0)]
    table = (used + [(0, 0, 0)] * 256)[:256]
    index = {c: i for i, c in enumerate(used)}
    index[mask_colour] = len(used) - 1
    info = struct.pack('<IiiHHIIiiII', 40, canvas.w, canvas.h * 2, 1, 8, 0, 0, 0, 0, 256, 0)
    info += b''.join(struct.pack('<BBBB', c[2], c[1], c[0], 0) for c in table)
    xor = bmp_rows(canvas, 8, index)
    mask = b''
    for y in range(canvas.h - 1, -1, -1):
        bits = 0
        line = b''
        for x in range(canvas.w):
            bits = (bits << 1) | (1 if canvas.px[y][x] == mask_colour else 0)
            if x % 8 == 7:
                line += bytes([bits])
                bits = 0
        mask += line + b'\0' * ((4 - len(line) % 4) % 4)
    return info + xor + mask


def write_icon_file(name, images, kind, hotspots=None):
    out = struct.pack('<HHH', 0, kind, len(images))
    offset = 6 + 16 * len(images)
    blobs = []
    for i, (canvas, mask_colour) in enumerate(images):
        blob = icon_image(canvas, mask_colour)
        a, b = (hotspots[i] if kind == 2 else (1, 8))
        out += struct.pack('<BBBBHHII', canvas.w % 256, canvas.h % 256, 0, 0, a, b, len(blob), offset)
        offset += len(blob)
        blobs.append(blob)
    with open(os.path.join(HERE, name), 'wb') as f:
        f.write(out + b''.join(blobs))


PAGE = (198, 195, 206)
INK = (100, 101, 111)


def button(face, edge, shine):
    c = Canvas(120, 40, PAGE)
    c.rect(2, 2, 118, 38, edge)
    c.rect(4, 4, 116, 36, face)
    c.rect(6, 5, 114, 12, shine)
    return c


def main():
    # Hover buttons: normal (538), focus (539), pressed (540).
    write_bmp('button_normal.bmp', button((222, 219, 231), (120, 118, 134), (238, 236, 244)), 8)
    write_bmp('button_focus.bmp', button((255, 226, 140), (176, 128, 32), (255, 242, 200)), 8)
    write_bmp('button_pressed.bmp', button((150, 182, 230), (48, 80, 150), (196, 214, 244)), 8)

    # 569: the maker's mark at the lower left (8 bits).
    mark = Canvas(96, 40, PAGE)
    mark.ellipse(4, 4, 36, 36, (40, 70, 140))
    mark.ellipse(12, 12, 28, 28, PAGE)
    for i, colour in enumerate([(0, 160, 220), (220, 0, 140), (240, 210, 0), (30, 30, 30)]):
        mark.rect(42 + i * 12, 14, 52 + i * 12, 26, colour)
    write_bmp('brand.bmp', mark, 8)

    # 571: the device beside the buttons (24 bits).
    art = Canvas(200, 150, PAGE)
    for y in range(150):
        art.rect(0, y, 200, y + 1, (198 - y // 6, 195 - y // 8, 206 - y // 10))
    art.rect(20, 50, 180, 120, (90, 92, 104))
    art.rect(24, 54, 176, 116, (168, 170, 182))
    art.rect(40, 30, 160, 52, (230, 230, 236))
    art.rect(50, 100, 150, 108, (40, 40, 48))
    art.rect(130, 64, 168, 84, (60, 140, 90))
    for i, colour in enumerate([(0, 160, 220), (220, 0, 140), (240, 210, 0)]):
        art.ellipse(34 + i * 16, 66, 46 + i * 16, 78, colour)
    write_bmp('device.bmp', art, 24)

    # Copy page: picture and mask of uncollated (500, 501) and collated
    # (505, 504) copies; the mask is white where the page shows through.
    for collated, (pic, mask) in ((False, ('copy_stack.bmp', 'copy_stack_mask.bmp')),
                                  (True, ('copy_collated.bmp', 'copy_collated_mask.bmp'))):
        p = Canvas(90, 70, (0, 0, 0))
        m = Canvas(90, 70, (255, 255, 255))
        sheets = [(0, (240, 240, 244)), (1, (240, 240, 244)), (2, (240, 240, 244))]
        for n, (i, face) in enumerate(sheets):
            l, t = 6 + n * 26, 8 + (n % 2) * 4
            p.rect(l, t, l + 22, t + 30, face)
            m.rect(l, t, l + 22, t + 30, (0, 0, 0))
            digit = (40, 70, 140) if collated else (180, 40, 40)
            label_rows = [1, 2, 3] if collated else [n + 1] * 3
            for k, label in enumerate(label_rows):
                p.rect(l + 3, t + 4 + k * 8, l + 3 + 4 * label, t + 8 + k * 8, digit)
        write_bmp(pic, p, 8)
        write_bmp(mask, m, 8)

    # 544: the copy page's illustration (8 bits).
    copier = Canvas(110, 80, PAGE)
    copier.rect(10, 30, 100, 72, (90, 92, 104))
    copier.rect(14, 34, 96, 68, (168, 170, 182))
    copier.rect(20, 14, 90, 32, (240, 240, 244))
    copier.rect(30, 44, 80, 50, (40, 40, 48))
    write_bmp('copier.bmp', copier, 8)

    # 519: a pointing hand (32 by 32, hot spot at the finger tip).
    clear = (1, 2, 3)
    hand = Canvas(32, 32, clear)
    black, white = (0, 0, 0), (255, 255, 255)
    hand.rect(9, 1, 14, 16, black)
    hand.rect(10, 2, 13, 16, white)
    hand.rect(9, 12, 25, 28, black)
    hand.rect(10, 13, 24, 27, white)
    for x in (14, 18, 22):
        hand.rect(x, 12, x + 1, 20, black)
    hand.rect(5, 16, 10, 22, black)
    hand.rect(6, 17, 10, 21, white)
    write_icon_file('hand.cur', [(hand, clear)], 2, hotspots=[(11, 1)])

    # 128: the program icon, 16 and 32 pixels.
    images = []
    for size in (16, 32):
        ic = Canvas(size, size, clear)
        s = size / 16
        ic.rect(int(1 * s), int(5 * s), int(15 * s), int(13 * s), (90, 92, 104))
        ic.rect(int(2 * s), int(6 * s), int(14 * s), int(12 * s), (168, 170, 182))
        ic.rect(int(4 * s), int(2 * s), int(12 * s), int(6 * s), (240, 240, 244))
        ic.rect(int(9 * s), int(7 * s), int(13 * s), int(9 * s), (60, 140, 90))
        images.append((ic, clear))
    write_icon_file('k940su.ico', images, 1)


def tray_icon(frame=None, connected=True):
    clear = (1, 2, 3)
    ic = Canvas(16, 16, clear)
    ic.rect(1, 6, 15, 13, (90, 92, 104))
    ic.rect(2, 7, 14, 12, (168, 170, 182))
    ic.rect(4, 2, 12, 7, (240, 240, 244))
    if frame is not None:
        # A sheet that moves through the device, a light that walks along it.
        x = 2 + frame % 10
        ic.rect(x, 9, x + 2, 11, (0, 160, 220) if frame % 3 == 0 else (220, 0, 140) if frame % 3 == 1 else (240, 210, 0))
    elif connected:
        ic.rect(10, 8, 13, 10, (60, 140, 90))
    else:
        for i in range(10):
            ic.rect(3 + i, 3 + i, 5 + i, 5 + i, (200, 30, 30))
            ic.rect(12 - i, 3 + i, 14 - i, 5 + i, (200, 30, 30))
    return [(ic, clear)]


def tray_icons():
    # 200 connected, 201 to 238 the animation, 549 not connected.
    write_icon_file('tray_connected.ico', tray_icon(), 1)
    write_icon_file('tray_not_connected.ico', tray_icon(connected=False), 1)
    for n in range(38):
        write_icon_file('tray_frame_%02d.ico' % (n + 1), tray_icon(frame=n), 1)


if __name__ == '__main__':
    tray_icons()
    main()
