#!/usr/bin/env python3
"""--turned-tiles side by side with the same conversion without it.

turned.py <bin directory> [rounds] [quick]

A 1024 x 1024 map (one base64+zlib layer) on a 1024 x 1024 tileset image of
16 x 16 tiles, 10,000 of whose cells show 50 turned forms (tiles of the
image flipped and turned in all seven ways). Without the option the flags
are dropped with a warning; with it the 50 forms are baked into a new
image of the tileset, which is encoded at zlib level 9. "quick" shrinks the
map and image to an eighth of the side to check that the benchmark runs."""
import base64
import os
import random
import struct
import subprocess
import sys
import tempfile
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(HERE))
import sidebyside  # noqa: E402

FLAGS = [0x80000000, 0x40000000, 0xC0000000, 0x20000000, 0xA0000000, 0x60000000, 0xE0000000]


def write_png(path, side, rng):
    """An RGBA tileset image: each 16 x 16 tile a gradient and a pattern of
    its own, a few tiles in ten with noise over them, as drawn tiles are:
    neither flat nor pure noise."""
    rows = []
    for y in range(side):
        row = bytearray([0])
        for x in range(side):
            tile = (y // 16) * (side // 16) + x // 16
            noise = rng.randrange(8) if tile % 10 == 3 else 0
            row += bytes([((x % 16) * 13 + tile * 7 + noise) % 256, ((y % 16) * 11 + tile * 3) % 256,
                          (tile * 29 + (x % 16) * (y % 16) // 4) % 256, 255])
        rows.append(bytes(row))

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", side, side, 8, 6, 0, 0, 0)) +
                  chunk(b"IDAT", zlib.compress(b"".join(rows), 6)) + chunk(b"IEND", b""))


def write_map(path, size, image_side, turned_cells, rng):
    tiles_in_image = (image_side // 16) ** 2
    forms = [(rng.randrange(tiles_in_image), FLAGS[k % len(FLAGS)]) for k in range(50)]
    cells = [rng.randrange(1, tiles_in_image + 1) for _ in range(size * size)]
    for index in rng.sample(range(size * size), turned_cells):
        tile, flags = forms[rng.randrange(len(forms))]
        cells[index] = (tile + 1) | flags
    data = base64.b64encode(zlib.compress(struct.pack("<%dI" % len(cells), *cells), 6)).decode()
    with open(path, "w") as out:
        out.write('<?xml version="1.0" encoding="UTF-8"?>\n'
                  f'<map version="1.8" orientation="orthogonal" width="{size}" height="{size}" '
                  'tilewidth="16" tileheight="16">\n'
                  ' <tileset firstgid="1" name="t" tilewidth="16" tileheight="16">\n'
                  f'  <image source="t.png" width="{image_side}" height="{image_side}"/>\n'
                  ' </tileset>\n'
                  f' <layer id="1" name="ground" width="{size}" height="{size}">\n'
                  f'  <data encoding="base64" compression="zlib">\n   {data}\n  </data>\n'
                  ' </layer>\n</map>\n')


def main():
    mapbake = os.path.join(os.path.abspath(sys.argv[1]), "mapbake")
    rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    quick = len(sys.argv) > 3 and sys.argv[3] == "quick"
    side = 128 if quick else 1024
    scratch = tempfile.mkdtemp(prefix="mapbake-turned-bench-")
    try:
        rng = random.Random(29)
        write_png(os.path.join(scratch, "t.png"), side, rng)
        tmx = os.path.join(scratch, "map.tmx")
        write_map(tmx, side, side, 10000 // (64 if quick else 1), rng)
        plain = os.path.join(scratch, "plain.wmap")
        turned = os.path.join(scratch, "turned.wmap")
        print("cores: %d; %d rounds" % (sidebyside.cpu_count(), rounds), flush=True)
        results = sidebyside.compare([("mapbake", [mapbake, tmx, plain]),
                                      ("mapbake --turned-tiles", [mapbake, "--turned-tiles", tmx, turned])],
                                     rounds)
        sidebyside.print_results("%d x %d map, 10000 turned cells of 50 forms, %d x %d tileset image" % (
            side, side, side, side), results, [("mapbake --turned-tiles", "mapbake")])
    finally:
        subprocess.run(["rm", "-rf", scratch])


if __name__ == "__main__":
    main()
