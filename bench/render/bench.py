#!/usr/bin/env python3
"""wimbel-inspect --render against its floor: a 2048 x 2048 map of four
layers (a full ground layer, two sparse layers, one of them half
transparent, and a layer of tile objects' worth of sparse cells) of 2 x 2
pixel tiles, converted with mapbake --details and drawn into a 4096 x 4096
picture, side by side with the floor: decoding the tileset image and
encoding and writing that same picture with the project's PNG code.
Target: the render takes at most 1.5 times the floor.

bench.py <bin directory> [rounds] [quick]; "quick" draws a 256 x 256 map."""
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

TILE = 2
COLUMNS = 4


def write_tileset(path):
    """16 tiles of 2 x 2 pixels in 4 columns, each pixel its own colour."""
    rng = random.Random(7)
    side = TILE * COLUMNS
    rows = b""
    for _ in range(side):
        rows += b"\0" + bytes(rng.randrange(256) if i % 4 != 3 else 255 for i in range(side * 4))
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", side, side, 8, 6, 0, 0, 0)) +
                  chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


def write_map(path, size):
    rng = random.Random(11)
    layers = [("ground", 1.0, ""), ("paths", 0.3, ""), ("shade", 0.2, ' opacity="0.5"'), ("props", 0.1, "")]
    with open(path, "w") as out:
        out.write('<?xml version="1.0" encoding="UTF-8"?>\n<map version="1.8" orientation="orthogonal" '
                  'renderorder="right-down" width="%d" height="%d" tilewidth="%d" tileheight="%d" '
                  'infinite="0">\n' % (size, size, TILE, TILE))
        out.write(' <tileset firstgid="1" name="t" tilewidth="%d" tileheight="%d" tilecount="16" '
                  'columns="%d">\n  <image source="tiles.png" width="%d" height="%d"/>\n </tileset>\n' %
                  (TILE, TILE, COLUMNS, TILE * COLUMNS, TILE * COLUMNS))
        for i, (name, fill, looks) in enumerate(layers):
            out.write(' <layer id="%d" name="%s" width="%d" height="%d"%s>\n  <data encoding="csv">\n' %
                      (i + 1, name, size, size, looks))
            out.write(",\n".join(",".join(str(rng.randrange(2, 17) if rng.random() < fill else 0)
                                          for _ in range(size)) for _ in range(size)))
            out.write("\n</data>\n </layer>\n")
        out.write("</map>\n")


def main():
    bin_dir = os.path.abspath(sys.argv[1])
    rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 3
    size = 256 if len(sys.argv) > 3 and sys.argv[3] == "quick" else 2048
    scratch = tempfile.mkdtemp(prefix="render-bench-")
    try:
        floor = os.path.join(scratch, "floor")
        subprocess.run(["g++", "-O2", "-std=c++17", "-I", os.path.join(SOURCE, "common"), "-o", floor,
                        os.path.join(HERE, "floor.cpp"), os.path.join(SOURCE, "common", "pngimage.cpp"),
                        os.path.join(SOURCE, "common", "inputfile.cpp"), "-lpng", "-lz"], check=True)
        tiles = os.path.join(scratch, "tiles.png")
        write_tileset(tiles)
        tmx, wmap = os.path.join(scratch, "map.tmx"), os.path.join(scratch, "map.wmap")
        write_map(tmx, size)
        subprocess.run([os.path.join(bin_dir, "mapbake"), "--details", tmx, wmap], check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        picture = os.path.join(scratch, "picture.png")
        render = [os.path.join(bin_dir, "wimbel-inspect"), "--render", picture, wmap]
        subprocess.run(render, check=True)
        print("%d x %d map of 4 layers, a %d x %d picture; %d rounds" % (
            size, size, size * TILE, size * TILE, rounds), flush=True)
        drawn, floors, peak = [], [], 0
        for _ in range(rounds):
            seconds, kib = sidebyside.run_once(render)
            drawn.append(seconds)
            peak = max(peak, kib)
            floors.append(float(subprocess.run([floor, picture, os.path.join(scratch, "floor.png"), tiles],
                                               check=True, capture_output=True, text=True).stdout))
        render_median, floor_median = statistics.median(drawn), statistics.median(floors)
        print("  wimbel-inspect --render  %8.3f s (min %.3f, max %.3f), %.1f MiB peak" % (
            render_median, min(drawn), max(drawn), peak / 1024.0))
        print("  floor (decode + encode)  %8.3f s (min %.3f, max %.3f)" % (
            floor_median, min(floors), max(floors)))
        print("  render / floor           %8.2fx (target at most 1.5x)" % (render_median / floor_median))
    finally:
        subprocess.run(["rm", "-rf", scratch])


if __name__ == "__main__":
    main()
