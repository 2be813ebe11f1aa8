#!/usr/bin/env python3
"""--sheet against its floor: a sheet of 256 frames of 64 x 64, trimmed and
packed as Aseprite exports it, converted with --sheet, against decoding
that sheet and encoding the grid with the tools' own PNG module (floor.cpp,
built here against common/pngimage.cpp). The target is at most twice the
floor. Usage: sheet.py <bin directory> [rounds]."""
import os
import random
import statistics
import struct
import subprocess
import sys
import tempfile
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.dirname(HERE))
import sidebyside  # noqa: E402

FRAMES, SIZE, SHELF = 256, 64, 1024


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def png(width, height, rows):
    raw = b"".join(b"\x00" + row for row in rows)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 6)) + chunk(b"IEND", b""))


def write_sheet(folder):
    """Frames of flat colours with some shading and a dithered edge, each
    trimmed to its opaque part, packed on shelves with 1 pixel of spacing."""
    rng = random.Random(31)
    pieces = []
    for i in range(FRAMES):
        x0, y0 = rng.randrange(0, 12), rng.randrange(0, 12)
        x1, y1 = SIZE - rng.randrange(0, 12), SIZE - rng.randrange(0, 12)
        base = (rng.randrange(256), rng.randrange(256), rng.randrange(256))
        rows = []
        for y in range(y0, y1):
            row = bytearray()
            for x in range(x0, x1):
                shade = (x * 3 + y * 5 + i) % 48
                alpha = 255 if (x + y) % 7 else 200
                row += bytes(((base[0] + shade) % 256, (base[1] + shade // 2) % 256, base[2], alpha))
            rows.append(bytes(row))
        pieces.append((x0, y0, x1 - x0, y1 - y0, rows))
    places, x, y, shelf = [], 0, 0, 0
    for _, _, w, h, _ in pieces:
        if x + w > SHELF:
            x, y, shelf = 0, y + shelf + 1, 0
        places.append((x, y))
        x, shelf = x + w + 1, max(shelf, h)
    width, height = SHELF, y + shelf
    sheet = [bytearray(width * 4) for _ in range(height)]
    for (px, py), (_, _, w, h, rows) in zip(places, pieces):
        for v in range(h):
            sheet[py + v][px * 4:(px + w) * 4] = rows[v]
    with open(os.path.join(folder, "frames.png"), "wb") as f:
        f.write(png(width, height, [bytes(r) for r in sheet]))
    frames = []
    for i, ((px, py), (sx, sy, w, h, _)) in enumerate(zip(places, pieces)):
        frames.append('  "f %d": { "frame": { "x": %d, "y": %d, "w": %d, "h": %d }, "rotated": false, '
                      '"trimmed": true, "spriteSourceSize": { "x": %d, "y": %d, "w": %d, "h": %d }, '
                      '"sourceSize": { "w": %d, "h": %d }, "duration": 100 }' %
                      (i, px, py, w, h, sx, sy, w, h, SIZE, SIZE))
    tags = ",\n".join('  { "name": "t%d", "from": %d, "to": %d, "direction": "forward" }' %
                      (d, 8 * d, 8 * d + 7) for d in range(32))
    with open(os.path.join(folder, "frames.json"), "w") as f:
        f.write('{ "frames": {\n' + ",\n".join(frames) + '\n },\n "meta": { "image": "frames.png", '
                '"size": { "w": %d, "h": %d }, "frameTags": [\n%s\n ] }\n}\n' % (width, height, tags))
    return width, height


def main():
    bin_dir = sys.argv[1]
    rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 9
    with tempfile.TemporaryDirectory(prefix="spritebuild-bench-") as work:
        floor = os.path.join(work, "floor")
        subprocess.run(["g++", "-O2", "-std=c++17", "-I", os.path.join(SOURCE, "common"), "-o", floor,
                        os.path.join(HERE, "floor.cpp"), os.path.join(SOURCE, "common", "pngimage.cpp"),
                        os.path.join(SOURCE, "common", "inputfile.cpp"), "-lpng", "-lz"], check=True)
        width, height = write_sheet(work)
        json, source = os.path.join(work, "frames.json"), os.path.join(work, "frames.png")
        grid, sprite = os.path.join(work, "grid.png"), os.path.join(work, "grid.spr")
        command = [os.path.join(bin_dir, "spritebuild"), "--sheet", grid, json, sprite]
        runs, floors = [], []
        for _ in range(rounds):
            runs.append(sidebyside.run_once(command)[0])
            floors.append(float(subprocess.run([floor, source, grid], check=True, capture_output=True,
                                               text=True).stdout.split()[0]))
        run, low = statistics.median(runs), statistics.median(floors)
        print("spritebuild --sheet: %d frames of %dx%d, trimmed and packed on a %dx%d sheet (%d bytes)" %
              (FRAMES, SIZE, SIZE, width, height, os.path.getsize(source)))
        print("  --sheet run      %.3f s (min %.3f, max %.3f)" % (run, min(runs), max(runs)))
        print("  decode + encode  %.3f s (min %.3f, max %.3f)" % (low, min(floors), max(floors)))
        print("  ratio            %.2fx (target at most 2x)" % (run / low))


if __name__ == "__main__":
    main()
