#!/usr/bin/python3
"""Draws the program's compiled-in bitmaps 1 to 8 as 24-bit Windows BMP files in bitmaps/.

1 program icon, 2 ticked box, 3 empty box (black is their transparent colour), 4 and 5 zoom in
and out (24 x 17), 6 upward triangle, 7 downward triangle, 8 blank square (white is their
transparent colour). Run it from any folder; it writes beside itself.
"""
import os
import struct

HERE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "bitmaps")

BLACK = (0, 0, 0)
WHITE = (255, 255, 255)
FRAME = (96, 96, 96)
TICK = (16, 16, 16)
BLUE = (0, 64, 160)
GREEN = (0, 128, 0)
GREY = (192, 192, 192)


def canvas(width, height, colour):
    return [[colour for _ in range(width)] for _ in range(height)]


def write_bmp(name, pixels):
    height = len(pixels)
    width = len(pixels[0])
    row_bytes = (width * 3 + 3) & ~3
    image = bytearray()
    for row in reversed(pixels):  # bottom-up
        line = bytearray()
        for (r, g, b) in row:
            line += bytes((b, g, r))
        line += b"\0" * (row_bytes - len(line))
        image += line
    header = struct.pack("<2sIHHI", b"BM", 54 + len(image), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(image), 2835, 2835, 0, 0)
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(header + info + image)


def box(ticked):
    # The box fills the whole bitmap, so it looks the same with or without its mask.
    p = canvas(16, 16, WHITE)
    for i in range(16):
        p[0][i] = p[15][i] = p[i][0] = p[i][15] = FRAME
    for i in range(1, 15):
        p[1][i] = p[i][1] = GREY
    if ticked:
        strokes = [(4, 8), (5, 9), (6, 10), (7, 11), (8, 10), (9, 9), (10, 8), (11, 7), (12, 6), (12, 5)]
        for x, y in strokes:
            for dy in (-1, 0, 1):
                p[y + dy][x] = TICK
    return p


def program_icon():
    p = canvas(16, 16, BLACK)
    for y in range(16):
        for x in range(16):
            dx, dy = x - 7.5, y - 7.5
            if dx * dx + dy * dy <= 56:
                p[y][x] = BLUE
    # a small pulse curve across the disc
    curve = [9, 9, 9, 5, 4, 4, 4, 4, 10, 11, 11, 11]
    for i, y in enumerate(curve):
        p[y][2 + i] = WHITE
        if i and abs(curve[i - 1] - y) > 1:
            lo, hi = sorted((curve[i - 1], y))
            for yy in range(lo, hi + 1):
                p[yy][2 + i] = WHITE
    return p


def zoom(plus):
    p = canvas(24, 17, GREY)
    cx, cy = 9.0, 7.0
    for y in range(17):
        for x in range(24):
            d = ((x - cx) ** 2 + (y - cy) ** 2) ** 0.5
            if 4.5 <= d <= 6.2:
                p[y][x] = BLACK
            elif d < 4.5:
                p[y][x] = WHITE
    for k in range(5):  # the handle
        for w in range(2):
            x, y = 13 + k + w, 11 + k
            if x < 24 and y < 17:
                p[y][x] = BLACK
    for i in range(-2, 3):
        p[7][9 + i] = BLACK
        if plus:
            p[7 + i][9] = BLACK
    return p


def triangle(up):
    p = canvas(16, 16, WHITE)
    for row in range(6):
        y = 5 + row if up else 10 - row
        for x in range(8 - row - 1, 8 + row + 1):
            p[y][x] = BLACK
    return p


def main():
    os.makedirs(HERE, exist_ok=True)
    write_bmp("1.bmp", program_icon())
    write_bmp("2.bmp", box(True))
    write_bmp("3.bmp", box(False))
    write_bmp("4.bmp", zoom(True))
    write_bmp("5.bmp", zoom(False))
    write_bmp("6.bmp", triangle(True))
    write_bmp("7.bmp", triangle(False))
    write_bmp("8.bmp", canvas(16, 16, WHITE))


if __name__ == "__main__":
    main()
