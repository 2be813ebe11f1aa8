#!/usr/bin/env python3
"""Draws hero.png, the sheet of the example sprite: 4 rows (walking down,
left, right, up) of 4 walk phases, each cell 24 x 32 pixels on a
transparent background. Writes the PNG itself with zlib, so nothing beyond
Python's standard library is needed."""
import struct
import sys
import zlib

CELL_W, CELL_H = 24, 32
COLUMNS, ROWS = 4, 4
WIDTH, HEIGHT = CELL_W * COLUMNS, CELL_H * ROWS

SKIN = (240, 200, 160, 255)
HAIR = (90, 60, 30, 255)
SHIRTS = [(200, 60, 60, 255), (60, 160, 80, 255), (60, 110, 200, 255), (200, 170, 50, 255)]
TROUSERS = (50, 50, 80, 255)
SHADOW = (0, 0, 0, 90)


def fill(pixels, x0, y0, w, h, colour):
    for y in range(max(0, y0), min(HEIGHT, y0 + h)):
        for x in range(max(0, x0), min(WIDTH, x0 + w)):
            pixels[y][x] = colour


def draw_cell(pixels, row, column):
    ox, oy = column * CELL_W, row * CELL_H
    bob = 1 if column % 2 else 0
    stride = [0, 2, 0, -2][column]
    fill(pixels, ox + 5, oy + 29, 14, 3, SHADOW)
    # legs swing opposite each other
    fill(pixels, ox + 8 + stride, oy + 21, 3, 8, TROUSERS)
    fill(pixels, ox + 13 - stride, oy + 21, 3, 8, TROUSERS)
    fill(pixels, ox + 7, oy + 12 + bob, 10, 10, SHIRTS[row])
    fill(pixels, ox + 8, oy + 3 + bob, 8, 9, SKIN)
    fill(pixels, ox + 8, oy + 2 + bob, 8, 3, HAIR)
    if row == 0:  # facing the viewer: two eyes
        fill(pixels, ox + 9, oy + 7 + bob, 2, 2, (20, 20, 20, 255))
        fill(pixels, ox + 13, oy + 7 + bob, 2, 2, (20, 20, 20, 255))
    elif row == 1:  # facing left
        fill(pixels, ox + 8, oy + 7 + bob, 2, 2, (20, 20, 20, 255))
    elif row == 2:  # facing right
        fill(pixels, ox + 14, oy + 7 + bob, 2, 2, (20, 20, 20, 255))
    else:  # seen from behind
        fill(pixels, ox + 8, oy + 2 + bob, 8, 7, HAIR)


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def png(pixels):
    """The 8-bit RGBA PNG of pixels, rows of (r, g, b, a) tuples."""
    raw = b"".join(b"\x00" + bytes(c for p in row for c in p) for row in pixels)
    header = struct.pack(">IIBBBBB", len(pixels[0]), len(pixels), 8, 6, 0, 0, 0)  # 8-bit RGBA
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "hero.png"
    pixels = [[(0, 0, 0, 0)] * WIDTH for _ in range(HEIGHT)]
    for row in range(ROWS):
        for column in range(COLUMNS):
            draw_cell(pixels, row, column)
    with open(out, "wb") as f:
        f.write(png(pixels))


if __name__ == "__main__":
    main()
