#!/usr/bin/env python3
"""Draws the program's pictures into resources/ as PNG files (standard library only).

program.png       the program icon (pointer resource 1000), 32 x 32
busy_pointer.png  the busy mouse pointer (pointer resource 1004), 32 x 32
busy.png          the busy picture of the main dialog (bitmap 101), 42 x 32
about.png         the About page's picture (bitmap 221), 42 x 32

Run from anywhere: python3 tools/gen_pictures.py
"""
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, '..', 'resources')

CLEAR = (0, 0, 0, 0)
BLACK = (0, 0, 0, 255)
WHITE = (255, 255, 255, 255)
BLUE = (40, 70, 160, 255)
RED = (200, 30, 30, 255)
SAND = (220, 170, 60, 255)
PAPER = (255, 255, 220, 255)
GREY = (120, 120, 120, 255)


def canvas(cx, cy, fill=CLEAR):
    return [[fill] * cx for _ in range(cy)]


def rect(img, x0, y0, x1, y1, colour):
    for y in range(y0, y1):
        for x in range(x0, x1):
            img[y][x] = colour


def frame(img, x0, y0, x1, y1, colour):
    rect(img, x0, y0, x1, y0 + 1, colour)
    rect(img, x0, y1 - 1, x1, y1, colour)
    rect(img, x0, y0, x0 + 1, y1, colour)
    rect(img, x1 - 1, y0, x1, y1, colour)


def sheet(img, x0, y0, x1, y1, line):
    """A sheet of paper with lines of text in the given colour."""
    rect(img, x0, y0, x1, y1, PAPER)
    frame(img, x0, y0, x1, y1, BLACK)
    for y in range(y0 + 3, y1 - 2, 3):
        rect(img, x0 + 2, y, x1 - 3 - (y % 4), y + 1, line)


def arrow(img, x0, x1, y, colour):
    """A horizontal arrow from x0 to x1 pointing right."""
    rect(img, x0, y, x1 - 2, y + 2, colour)
    for d in range(4):
        rect(img, x1 - 4 + d, y - 3 + d, x1 - 3 + d, y + 5 - d, colour)


def hourglass(img, x0, y0, cx, cy):
    """An hourglass with sand in its lower half, inside the box x0, y0, cx, cy."""
    rect(img, x0, y0, x0 + cx, y0 + 2, BLACK)
    rect(img, x0, y0 + cy - 2, x0 + cx, y0 + cy, BLACK)
    half = cy // 2
    for i in range(2, cy - 2):
        # Width shrinks towards the waist and grows again.
        d = abs(i - half)
        w = min(cx - 2, 2 + (cx - 4) * d // max(1, half - 2))
        left = x0 + (cx - w) // 2
        img[y0 + i][left] = BLACK
        img[y0 + i][left + w - 1] = BLACK
        inside = SAND if (i > half and d < half - 3) or (i < half and d < 2) else WHITE
        for x in range(left + 1, left + w - 1):
            img[y0 + i][x] = inside


def program_icon():
    img = canvas(32, 32)
    sheet(img, 1, 2, 15, 24, BLUE)
    sheet(img, 17, 8, 31, 30, RED)
    arrow(img, 8, 24, 26, BLACK)
    return img


def busy_pointer():
    img = canvas(32, 32)
    hourglass(img, 8, 2, 16, 28)
    return img


def busy_picture():
    img = canvas(42, 32, (204, 204, 204, 255))
    hourglass(img, 13, 2, 16, 28)
    return img


def about_picture():
    img = canvas(42, 32, (204, 204, 204, 255))
    sheet(img, 2, 3, 18, 29, BLUE)
    sheet(img, 24, 3, 40, 29, RED)
    arrow(img, 12, 30, 14, BLACK)
    return img


def write_png(path, img):
    cy, cx = len(img), len(img[0])
    raw = b''.join(b'\x00' + b''.join(struct.pack('4B', *px) for px in row) for row in img)

    def chunk(kind, data):
        body = kind + data
        return struct.pack('>I', len(data)) + body + struct.pack('>I', zlib.crc32(body) & 0xFFFFFFFF)

    png = (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', cx, cy, 8, 6, 0, 0, 0)) +
           chunk(b'IDAT', zlib.compress(raw, 9)) + chunk(b'IEND', b''))
    with open(path, 'wb') as f:
        f.write(png)


def main():
    for name, draw in (('program.png', program_icon), ('busy_pointer.png', busy_pointer),
                       ('busy.png', busy_picture), ('about.png', about_picture)):
        write_png(os.path.join(OUT, name), draw())


if __name__ == '__main__':
    main()
