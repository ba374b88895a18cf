#!/usr/bin/env python3
"""Writes the scanner window's pictures into pictures/ (committed; run again
after a change): the tab pictures of the Enhancement dialog, the grey-out
pattern, and the scanner window's background, tools, the owner-drawn
controls' faces (push buttons up and down, toggles, check box, slider, drop
arrow, read-out field), icon and cursors. Pixels of the key colour
RGB(0, 128, 128) are transparent when the pictures are drawn."""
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


def write_bmp4(path, rows, palette):
    """rows: top-down lists of palette indexes (16 colours at most)."""
    height, width = len(rows), len(rows[0])
    stride = ((width * 4 + 31) // 32) * 4
    bits = bytearray()
    for row in reversed(rows):
        line = bytearray(stride)
        for x, v in enumerate(row):
            line[x // 2] |= (v << 4) if x % 2 == 0 else v
        bits += line
    pal = bytearray()
    for r, g, b in palette + [(0, 0, 0)] * (16 - len(palette)):
        pal += bytes((b, g, r, 0))
    header = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 4, 0, len(bits), 2835, 2835, 16, 0)
    with open(path, "wb") as f:
        f.write(b"BM" + struct.pack("<IHHI", 14 + 40 + 64 + len(bits), 0, 0, 14 + 40 + 64) + header + pal + bits)


def icon_file(path, rows, hotspot=None):
    """A 32 x 32 icon (24-bit colour, key colour transparent) or, with a
    hot spot, a cursor (1-bit: black where rows is not KEY, white outline)."""
    size = 32
    mask = bytearray()
    for row in reversed(rows):
        line = bytearray(4)
        for x, c in enumerate(row):
            if c == KEY:
                line[x // 8] |= 0x80 >> (x % 8)
        mask += line
    if hotspot is None:
        xor = bytearray()
        for row in reversed(rows):
            for c in row:
                xor += bytes((0, 0, 0)) if c == KEY else bytes((c[2], c[1], c[0]))
        header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 24, 0, len(xor) + len(mask), 0, 0, 0, 0)
        body = header + xor + mask
        entry = struct.pack("<BBBBHHII", size, size, 0, 0, 1, 24, len(body), 22)
        kind = 1
    else:
        xor = bytearray()
        for row in reversed(rows):
            line = bytearray(4)
            for x, c in enumerate(row):
                if c != KEY and c != (0, 0, 0):
                    line[x // 8] |= 0x80 >> (x % 8)
            xor += line
        header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 1, 0, len(xor) + len(mask), 0, 0, 2, 0)
        body = header + bytes((0, 0, 0, 0, 255, 255, 255, 0)) + xor + mask
        entry = struct.pack("<BBBBHHII", size, size, 0, 0, hotspot[0], hotspot[1], len(body), 22)
        kind = 2
    with open(path, "wb") as f:
        f.write(struct.pack("<HHH", 0, kind, 1) + entry + body)


def glyph(w, h, colour, cells):
    """A picture of w x h with the cells (x, y) in the colour, the rest key."""
    rows = canvas(w, h)
    for x, y in cells:
        if 0 <= x < w and 0 <= y < h:
            rows[y][x] = colour
    return rows


def box(x0, y0, x1, y1):
    return [(x, y) for x in range(x0, x1 + 1) for y in (y0, y1)] + [(x, y) for y in range(y0, y1 + 1) for x in (x0, x1)]


def disc(cx, cy, r):
    return [(x, y) for x in range(cx - r, cx + r + 1) for y in range(cy - r, cy + r + 1) if (x - cx) ** 2 + (y - cy) ** 2 <= r * r]


def window_background():
    """The scanner window's background (545 x 412): light grey, a darker
    band under the preview pane and the panel of the tabs outlined."""
    palette = [(192, 192, 192), (128, 128, 128), (255, 255, 255), (160, 160, 164)]
    w, h = 545, 412
    rows = [[0] * w for _ in range(h)]
    for y in range(h):
        for x in range(0, 270):
            if 6 <= y <= 370 and 6 <= x <= 268:
                rows[y][x] = 3
    for x in range(6, 269):
        rows[6][x] = 1
        rows[370][x] = 2
    for y in range(6, 371):
        rows[y][6] = 1
        rows[y][268] = 2
    return rows, palette


def small_pictures():
    """Tools, buttons and slider ends named by number, 16 x 16 unless said."""
    black, blue = (0, 0, 0), (0, 0, 200)
    return {
        "frame_tool": glyph(16, 16, black, box(2, 2, 13, 13) + box(1, 1, 3, 3) + box(12, 12, 14, 14)),
        "zoom_in": glyph(16, 16, black, [(x, y) for (x, y) in box(2, 2, 10, 10)] + [(6, y) for y in range(4, 9)] + [(x, 6) for x in range(4, 9)] + [(11 + i, 11 + i) for i in range(4)]),
        "zoom_out": glyph(16, 16, black, box(2, 2, 10, 10) + [(x, 6) for x in range(4, 9)] + [(11 + i, 11 + i) for i in range(4)]),
        "filter": glyph(16, 16, blue, [(x, 15 - 2 * abs(x - 8)) for x in range(16)] + [(x, 14) for x in range(16)]),
        "descreen": glyph(16, 16, blue, [(x, y) for x in range(1, 15, 3) for y in range(1, 15, 3)]),
        "highlight_picker": glyph(16, 16, black, [(2 + i, 13 - i) for i in range(10)] + box(11, 1, 14, 4)),
        "shadow_picker": glyph(16, 16, black, [(2 + i, 13 - i) for i in range(10)] + disc(12, 3, 2)),
        "invert": glyph(16, 16, black, [(x, y) for x in range(2, 8) for y in range(2, 14)] + box(2, 2, 13, 13)),
        "slider_dark_end": glyph(8, 15, black, [(x, y) for x in range(1, 7) for y in range(3, 12)]),
        "slider_light_end": glyph(8, 15, black, box(1, 3, 6, 11)),
    }


def about_picture():
    """The About window's picture (360 x 200): a dark blue band with a red
    line over a white field; the window writes its texts on the field."""
    palette = [(255, 255, 255), (0, 0, 128), (200, 0, 0), (192, 192, 192)]
    w, h = 360, 200
    rows = [[0] * w for _ in range(h)]
    for y in range(0, 72):
        for x in range(w):
            rows[y][x] = 1
    for x in range(w):
        rows[72][x] = rows[73][x] = 2
    return rows, palette


def write_window_pictures():
    rows, palette = about_picture()
    write_bmp4(os.path.join(HERE, "about.bmp"), rows, palette)
    rows, palette = window_background()
    write_bmp4(os.path.join(HERE, "window_background.bmp"), rows, palette)
    for name, rows in small_pictures().items():
        write_bmp24(os.path.join(HERE, name + ".bmp"), rows)
    icon = canvas(32, 32)
    for x, y in box(3, 6, 28, 25) + box(4, 7, 27, 24):
        icon[y][x] = (0, 0, 128)
    for x in range(6, 26):
        icon[15][x] = icon[16][x] = (200, 0, 0)
    icon_file(os.path.join(HERE, "scanner.ico"), icon)
    hand = canvas(32, 32)
    for x, y in box(8, 6, 14, 24) + [(x, 25) for x in range(8, 15)]:
        hand[y][x] = (0, 0, 1)
    for x in range(9, 14):
        for y in range(7, 24):
            hand[y][x] = (255, 255, 255)
    icon_file(os.path.join(HERE, "button_cursor.cur"), hand, hotspot=(11, 6))
    cross = canvas(32, 32)
    for i in range(4, 28):
        cross[15][i] = cross[i][15] = (0, 0, 1)
    icon_file(os.path.join(HERE, "drag_cursor.cur"), cross, hotspot=(15, 15))
    write_preview_cursors()


def write_preview_cursors():
    """The preview's cursors: 752 moving a frame (four arrows), 753 zoom in,
    754 zoom out, 755 highlight picker (white tip), 756 shadow picker."""
    ink = (0, 0, 1)
    move = canvas(32, 32)
    for i in range(4, 28):
        move[15][i] = move[i][15] = ink
    for d in range(1, 4):
        for x, y in ((4 + d, 15 - d), (4 + d, 15 + d), (27 - d, 15 - d), (27 - d, 15 + d),
                     (15 - d, 4 + d), (15 + d, 4 + d), (15 - d, 27 - d), (15 + d, 27 - d)):
            move[y][x] = ink
    icon_file(os.path.join(HERE, "move_cursor.cur"), move, hotspot=(15, 15))
    for name, plus in (("zoom_in_cursor.cur", True), ("zoom_out_cursor.cur", False)):
        lens = canvas(32, 32)
        for x, y in box(2, 2, 14, 14) + [(15 + i, 15 + i) for i in range(8)] + [(16 + i, 15 + i) for i in range(8)]:
            lens[y][x] = ink
        for x in range(5, 12):
            lens[8][x] = ink
        if plus:
            for y in range(5, 12):
                lens[y][8] = ink
        icon_file(os.path.join(HERE, name), lens, hotspot=(8, 8))
    for name, tip in (("highlight_cursor.cur", (255, 255, 255)), ("shadow_cursor.cur", ink)):
        dropper = canvas(32, 32)
        for i in range(12):
            dropper[24 - i][4 + i] = ink
            dropper[23 - i][4 + i] = ink
        for x, y in box(15, 4, 22, 11):
            dropper[y][x] = ink
        for x in range(16, 22):
            for y in range(5, 11):
                dropper[y][x] = tip
        icon_file(os.path.join(HERE, name), dropper, hotspot=(4, 27))


def write_ruler_pictures():
    """The rulers' backgrounds, 903 across the top and 904 down the side:
    light grey with a lighter band along the scale's side."""
    palette = [(192, 192, 192), (212, 212, 212), (255, 255, 255), (160, 160, 164)]
    w, h = 1280, 24
    across = [[1 if y >= h // 2 else 0 for _ in range(w)] for y in range(h)]
    write_bmp4(os.path.join(HERE, "ruler_across.bmp"), across, palette)
    down = [[1 if x >= h // 2 else 0 for x in range(h)] for _ in range(w)]
    write_bmp4(os.path.join(HERE, "ruler_down.bmp"), down, palette)


def write_dialog_pictures():
    """The Monitor Gamma dialog's pattern tiles (16 x 32, a one-pixel
    checkerboard of black and full red, green, blue or white) and the
    Rotation & Flip dialog's stand-in for a missing preview: an "L" that
    shows each of the eight orientations apart."""
    for name, colour in (("gamma_red", (255, 0, 0)), ("gamma_green", (0, 255, 0)),
                         ("gamma_blue", (0, 0, 255)), ("gamma_grey", (255, 255, 255))):
        rows = [[(x + y) % 2 for x in range(16)] for y in range(32)]
        write_bmp4(os.path.join(HERE, name + ".bmp"), rows, [(0, 0, 0), colour])
    w, h = 48, 40
    white, ink = (255, 255, 255), (0, 0, 160)
    rows = [[white] * w for _ in range(h)]
    for y in range(6, 34):
        for x in range(10, 18):
            rows[y][x] = ink
    for y in range(26, 34):
        for x in range(10, 34):
            rows[y][x] = ink
    write_bmp24(os.path.join(HERE, "no_preview.bmp"), rows)


FACE, LIGHT, SHADE, INK, WHITE = (192, 192, 192), (255, 255, 255), (128, 128, 128), (0, 0, 0), (255, 255, 255)


def face(w, h, down):
    """A button face of w x h: light grey, raised (white top and left, black
    and dark grey bottom and right) or, down, sunken (black and dark grey top
    and left, white bottom and right)."""
    rows = [[FACE] * w for _ in range(h)]
    outer_lit, inner_lit = (INK, SHADE) if down else (LIGHT, FACE)
    outer_dark, inner_dark = (LIGHT, FACE) if down else (INK, SHADE)
    for x in range(w):
        rows[0][x], rows[h - 1][x] = outer_lit, outer_dark
        rows[1][x] = inner_lit if 0 < x < w - 1 else rows[1][x]
        rows[h - 2][x] = inner_dark if 0 < x < w - 1 else rows[h - 2][x]
    for y in range(h):
        rows[y][0], rows[y][w - 1] = outer_lit, outer_dark
        if 0 < y < h - 1:
            rows[y][1] = inner_lit if y < h - 2 else rows[y][1]
            rows[y][w - 2] = inner_dark if y > 0 else rows[y][w - 2]
    rows[h - 1][0] = outer_dark if not down else outer_lit
    rows[0][w - 1] = outer_lit if not down else outer_dark
    return rows


def put(rows, cells, colour, dx=0, dy=0):
    for x, y in cells:
        if 0 <= y + dy < len(rows) and 0 <= x + dx < len(rows[0]):
            rows[y + dy][x + dx] = colour
    return rows


def embossed(rows, cells, dx=0, dy=0):
    """Cells drawn greyed: white one pixel right and down, dark grey over it."""
    put(rows, cells, LIGHT, dx + 1, dy + 1)
    return put(rows, cells, SHADE, dx, dy)


def triangle(cx, top, height, pointing_up):
    cells = []
    for i in range(height):
        half = i if pointing_up else height - 1 - i
        cells += [(x, top + i) for x in range(cx - half, cx + half + 1)]
    return cells


def channel_buttons():
    """The channel buttons (80 x 23, the channel's name is a label right of
    the picture): a 32 x 21 face with a swatch, grey ramp for the master
    channel; down (selected) sunken with the swatch framed in black; the
    inactive twins flat with an embossed swatch."""
    w, h = 32, 21
    swatches = {
        "master": [(0, 0, 0), (96, 96, 96), (160, 160, 160), (255, 255, 255)],
        "red": [(200, 0, 0)] * 4, "green": [(0, 140, 0)] * 4, "blue": [(0, 0, 200)] * 4,
    }
    pictures = {}
    for name, colours in swatches.items():
        for down in (False, True):
            rows = face(w, h, down)
            d = 1 if down else 0
            for x in range(8, 24):
                for y in range(6, 14):
                    rows[y + d][x + d] = colours[(x - 8) // 4]
            if down:
                put(rows, box(7, 5, 24, 14), INK, 1, 1)
            pictures["channel_%s_%s" % (name, "down" if down else "up")] = rows
        if name != "master":
            rows = [[FACE] * w for _ in range(h)]
            put(rows, box(0, 0, w - 1, h - 1), SHADE)
            embossed(rows, box(8, 6, 23, 13))
            pictures["channel_%s_inactive" % name] = rows
    return pictures


def check_box(checked, pressed, size=13):
    """A sunken check box, white (grey while pressed), black tick when set."""
    rows = [[FACE if pressed else WHITE] * size for _ in range(size)]
    for i in range(size):
        rows[0][i], rows[i][0] = SHADE, SHADE
        rows[size - 1][i], rows[i][size - 1] = LIGHT, LIGHT
        if 0 < i < size - 1:
            rows[1][i], rows[i][1] = INK, INK
            rows[size - 2][i] = rows[size - 2][i] if i == size - 2 else FACE
            rows[i][size - 2] = FACE
    rows[size - 2][size - 2] = FACE
    if checked:
        tick = [(3, 5), (3, 6), (3, 7), (4, 6), (4, 7), (4, 8), (5, 7), (5, 8), (5, 9)]
        tick += [(6 + i, 8 - i) for i in range(4)] + [(6 + i, 7 - i) for i in range(4)] + [(6 + i, 6 - i) for i in range(4)]
        put(rows, tick, INK)
    return rows


def scale_steps():
    """The scale step buttons (21 x 13): a 19 x 13 face with an arrow up
    (larger) or down (smaller); the inactive twins greyed."""
    w, h = 19, 13
    pictures = {}
    for name, up in (("larger", True), ("smaller", False)):
        arrow = triangle(9, 4, 4, up)
        for down in (False, True):
            d = 1 if down else 0
            pictures["scale_%s_%s" % (name, "down" if down else "up")] = put(face(w, h, down), arrow, INK, d, d)
        pictures["scale_%s_inactive" % name] = embossed(face(w, h, False), arrow)
    return pictures


def about_panel():
    """The About tab's panel (229 x 316): a white field in a grey frame, a
    dark blue band with a red line at the top and a flatbed scanner drawn
    above the place of the version text (the texts and the web link button
    lie on the field below)."""
    palette = [(255, 255, 255), (0, 0, 128), (200, 0, 0), (128, 128, 128), (192, 192, 192), (0, 0, 0)]
    w, h = 229, 316
    rows = [[0] * w for _ in range(h)]
    for y in range(1, 48):
        for x in range(1, w - 1):
            rows[y][x] = 1
    for x in range(1, w - 1):
        rows[48][x] = rows[49][x] = 2
    for x, y in box(0, 0, w - 1, h - 1):
        rows[y][x] = 3
    # The scanner: a lid over a body, the glass lit by a red line.
    for y in range(92, 140):
        for x in range(54, 176):
            rows[y][x] = 4
    for x, y in box(54, 78, 175, 91) + box(54, 92, 175, 139):
        rows[y][x] = 5
    for y in range(79, 91):
        for x in range(55, 175):
            rows[y][x] = 3
    for x in range(64, 166):
        rows[100][x] = rows[101][x] = 2
    for x, y in disc(160, 126, 4):
        rows[y][x] = 1
    return rows, palette


def web_link_button(down):
    """The web link button (90 x 34): an 86 x 32 face with a blue globe and
    an arrow pointing at it."""
    w, h = 86, 32
    rows = face(w, h, down)
    d = 1 if down else 0
    blue = (0, 0, 200)
    cx, cy, r = 52, 15, 11
    ring = [(x, y) for x in range(cx - r, cx + r + 1) for y in range(cy - r, cy + r + 1)
            if (r - 1) ** 2 <= (x - cx) ** 2 + (y - cy) ** 2 <= r * r]
    put(rows, disc(cx, cy, r - 1), (200, 220, 255), d, d)
    meridian = [(x, y) for x in range(cx - 6, cx + 7) for y in range(cy - r, cy + r + 1)
                if abs(((x - cx) / 6.0) ** 2 + ((y - cy) / float(r)) ** 2 - 1) < 0.18]
    put(rows, ring + meridian + [(x, cy) for x in range(cx - r, cx + r + 1)] + [(cx, y) for y in range(cy - r, cy + r + 1)],
        blue, d, d)
    put(rows, [(x, cy) for x in range(18, 36)] + [(35 - i, cy - i) for i in range(5)] + [(35 - i, cy + i) for i in range(5)],
        INK, d, d)
    return rows


def unit_button(down):
    """The unit button of the pane (16 x 16): a face with a small ruler."""
    rows = face(16, 16, down)
    d = 1 if down else 0
    ticks = [(x, 9) for x in range(3, 13)] + [(x, 8) for x in range(3, 13, 3)] + [(x, 7) for x in (3, 12)]
    return put(rows, ticks, INK, d, d)


def greyed_tool(plus):
    """The blank pane buttons (22 x 22): the zoom tool greyed, placed so the
    lens lies where the tool's own picture does."""
    cells = box(2, 2, 10, 10) + [(x, 6) for x in range(4, 9)] + [(11 + i, 11 + i) for i in range(4)]
    if plus:
        cells += [(6, y) for y in range(4, 9)]
    return embossed(canvas(20, 20), cells, 2, 1)


def check_boxes():
    """The check box pictures 866, 867 (pressed) and 870, 871 (set, clear);
    the flip buttons (15 x 22) show 870 and 871 as 1066 and 1067."""
    return {
        "check_set_pressed": check_box(True, True), "check_clear_pressed": check_box(False, True),
        "check_set": check_box(True, False), "check_clear": check_box(False, False),
    }


def orientations():
    """The flip-and-rotation toggle's eight states (16 x 16): a green "F" in
    a box, 0 as it is, 1 turned a quarter clockwise, 2 half a turn, 3 a
    quarter counter-clockwise, 4 mirrored left to right, 5 upside down, 6 and
    7 mirrored about either diagonal."""
    green = (0, 140, 0)
    f = [(5, y) for y in range(4, 12)] + [(x, 4) for x in range(5, 11)] + [(x, 7) for x in range(5, 9)]
    turns = [
        lambda x, y: (x, y), lambda x, y: (15 - y, x), lambda x, y: (15 - x, 15 - y), lambda x, y: (y, 15 - x),
        lambda x, y: (15 - x, y), lambda x, y: (x, 15 - y), lambda x, y: (y, x), lambda x, y: (15 - y, 15 - x),
    ]
    return [glyph(16, 16, green, box(1, 1, 14, 14) + [t(x, y) for x, y in f]) for t in turns]


def slider_and_list_pictures():
    """The slider's track (135 x 13, a groove) and thumb (5 x 12), the
    choice list's drop arrow (17 x 17; greyed when the list is disabled)
    and the read-outs' sunken field (50 x 18)."""
    track = canvas(135, 13)
    for x in range(135):
        track[5][x], track[6][x], track[7][x] = SHADE, INK, LIGHT
    thumb = face(5, 12, False)
    arrow = triangle(8, 7, 4, False)
    field = [[WHITE] * 50 for _ in range(18)]
    for x, y in box(0, 0, 49, 17):
        field[y][x] = SHADE if (x == 0 or y == 0) else (223, 223, 223)
    return {
        "slider_track": track, "slider_thumb": thumb,
        "drop_arrow": put(face(17, 17, False), arrow, INK), "drop_arrow_greyed": embossed(face(17, 17, False), arrow),
        "readout_field": field,
    }


def write_control_pictures():
    pictures = {}
    pictures.update(channel_buttons())
    pictures.update(scale_steps())
    pictures.update(check_boxes())
    pictures.update(slider_and_list_pictures())
    pictures["web_link_up"], pictures["web_link_down"] = web_link_button(False), web_link_button(True)
    pictures["unit_up"], pictures["unit_down"] = unit_button(False), unit_button(True)
    pictures["zoom_in_greyed"], pictures["zoom_out_greyed"] = greyed_tool(True), greyed_tool(False)
    # The invert toggle set: the invert picture with its other half filled.
    pictures["invert_on"] = glyph(16, 16, INK, [(x, y) for x in range(8, 14) for y in range(2, 14)] + box(2, 2, 13, 13))
    for state, rows in enumerate(orientations()):
        pictures["flip_rotate" if state == 0 else "flip_rotate_%d" % state] = rows
    for name, rows in pictures.items():
        write_bmp24(os.path.join(HERE, name + ".bmp"), rows)
    rows, palette = about_panel()
    write_bmp4(os.path.join(HERE, "about_panel.bmp"), rows, palette)


def main():
    os.makedirs(HERE, exist_ok=True)
    write_bmp24(os.path.join(HERE, "tab_levels.bmp"), levels_picture())
    write_bmp24(os.path.join(HERE, "tab_tonal_map.bmp"), tonal_map_picture())
    write_bmp1(os.path.join(HERE, "grey_pattern.bmp"), grey_pattern())
    write_window_pictures()
    write_dialog_pictures()
    write_ruler_pictures()
    write_control_pictures()


if __name__ == "__main__":
    main()
