#!/usr/bin/env python3
"""Writes hero-trimmed.json and hero-trimmed.png: the example walk as
Aseprite exports it with its defaults for a smaller sheet, "Trim Cels" and
the "Packed" layout with 1 pixel of "Border Padding" and "Spacing". Each
24 x 32 frame of makesheet.py is cut to its opaque pixels, and the pieces
are packed onto shelves, tallest first, as a packer does; the JSON data
say where each piece lies and where it stood in its frame. spritebuild
--sheet lays the frames out on a grid again, giving the cells of hero.png.
Needs nothing beyond Python's standard library."""
import sys

import makesheet

BORDER, SPACING, SHELF_WIDTH = 1, 1, 80
TAGS = ["down", "left", "right", "up"]


def frame_pixels(full, index):
    row, column = divmod(index, makesheet.COLUMNS)
    ox, oy = column * makesheet.CELL_W, row * makesheet.CELL_H
    return [full[oy + y][ox:ox + makesheet.CELL_W] for y in range(makesheet.CELL_H)]


def opaque_bounds(pixels):
    points = [(x, y) for y, row in enumerate(pixels) for x, p in enumerate(row) if p[3]]
    x0, y0 = min(x for x, _ in points), min(y for _, y in points)
    x1, y1 = max(x for x, _ in points) + 1, max(y for _, y in points) + 1
    return x0, y0, x1 - x0, y1 - y0


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else "."
    full = [[(0, 0, 0, 0)] * makesheet.WIDTH for _ in range(makesheet.HEIGHT)]
    for row in range(makesheet.ROWS):
        for column in range(makesheet.COLUMNS):
            makesheet.draw_cell(full, row, column)
    count = makesheet.ROWS * makesheet.COLUMNS
    frames = [frame_pixels(full, i) for i in range(count)]
    bounds = [opaque_bounds(f) for f in frames]
    # Shelves, tallest pieces first.
    order = sorted(range(count), key=lambda i: (-bounds[i][3], i))
    places, x, y, shelf = {}, BORDER, BORDER, 0
    for i in order:
        w, h = bounds[i][2], bounds[i][3]
        if x + w > SHELF_WIDTH - BORDER:
            x, y, shelf = BORDER, y + shelf + SPACING, 0
        places[i] = (x, y)
        x, shelf = x + w + SPACING, max(shelf, h)
    width = max(places[i][0] + bounds[i][2] for i in places) + BORDER
    height = max(places[i][1] + bounds[i][3] for i in places) + BORDER
    sheet = [[(0, 0, 0, 0)] * width for _ in range(height)]
    for i in range(count):
        bx, by, w, h = bounds[i]
        px, py = places[i]
        for v in range(h):
            sheet[py + v][px:px + w] = frames[i][by + v][bx:bx + w]
    # Laid out as Aseprite writes its "JSON Data", one rectangle a line.
    def rect(r):
        return "{ " + ", ".join(f'"{k}": {v}' for k, v in r.items()) + " }"
    entries = []
    for i in range(count):
        bx, by, w, h = bounds[i]
        entries.append(
            f'   "hero {i}.aseprite": {{\n'
            f'    "frame": {rect({"x": places[i][0], "y": places[i][1], "w": w, "h": h})},\n'
            f'    "rotated": false,\n    "trimmed": true,\n'
            f'    "spriteSourceSize": {rect({"x": bx, "y": by, "w": w, "h": h})},\n'
            f'    "sourceSize": {rect({"w": makesheet.CELL_W, "h": makesheet.CELL_H})},\n'
            f'    "duration": 150\n   }}')
    tags = ",\n".join(f'   {{ "name": "{name}", "from": {4 * d}, "to": {4 * d + 3}, '
                      f'"direction": "forward", "color": "#000000ff" }}' for d, name in enumerate(TAGS))
    text = ("{ \"frames\": {\n" + ",\n".join(entries) + "\n },\n \"meta\": {\n"
            "  \"app\": \"https://www.aseprite.org/\",\n  \"version\": \"1.3.2-x64\",\n"
            "  \"image\": \"hero-trimmed.png\",\n  \"format\": \"RGBA8888\",\n"
            f"  \"size\": {rect({'w': width, 'h': height})},\n  \"scale\": \"1\",\n"
            "  \"frameTags\": [\n" + tags + "\n  ],\n"
            "  \"layers\": [\n   { \"name\": \"Layer 1\", \"opacity\": 255, \"blendMode\": \"normal\" }\n  ],\n"
            "  \"slices\": [\n  ]\n }\n}\n")
    with open(f"{folder}/hero-trimmed.json", "w") as f:
        f.write(text)
    with open(f"{folder}/hero-trimmed.png", "wb") as f:
        f.write(makesheet.png(sheet))


if __name__ == "__main__":
    main()
