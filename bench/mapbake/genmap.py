#!/usr/bin/env python3
"""Writes a large TMX map for the mapbake benchmark.

genmap.py <out.tmx> <base64|csv> [size] [objects] [runs|random]

Four layers of size x size tiles from one tileset of 256 tiles, in base64
with zlib or in csv form, and one object group of the given number of
objects with three properties each. "runs" paints runs of equal tiles, as
real maps have; "random" gives every cell a random id (noise, zlib's
slowest case at level 9)."""
import base64, random, struct, sys, zlib

path, encoding = sys.argv[1], sys.argv[2]
size = int(sys.argv[3]) if len(sys.argv) > 3 else 2048
objects = int(sys.argv[4]) if len(sys.argv) > 4 else 20000
pattern = sys.argv[5] if len(sys.argv) > 5 else "runs"
rng = random.Random(7)

out = open(path, "w")
out.write('<?xml version="1.0" encoding="UTF-8"?>\n')
out.write(f'<map version="1.10" orientation="orthogonal" width="{size}" height="{size}" '
          'tilewidth="16" tileheight="16">\n')
out.write(' <properties>\n  <property name="title" value="benchmark"/>\n </properties>\n')
out.write(' <tileset firstgid="1" name="t" tilewidth="16" tileheight="16">\n'
          '  <image source="t.png" width="256" height="256"/>\n')
for t in range(0, 256, 8):
    out.write(f'  <tile id="{t}"><properties><property name="kind" value="k{t}"/></properties></tile>\n')
out.write(' </tileset>\n')
for layer in range(4):
    tiles = []
    if pattern == "random":
        tiles = [rng.randrange(1, 257) for _ in range(size * size)]
    else:
        while len(tiles) < size * size:
            tiles.extend([rng.randrange(1, 257)] * rng.randrange(1, 40))
        tiles = tiles[:size * size]
    out.write(f' <layer id="{layer + 1}" name="layer{layer}" width="{size}" height="{size}">\n')
    out.write(f'  <properties><property name="z" value="{layer}"/></properties>\n')
    if encoding == "base64":
        data = struct.pack("<%dI" % len(tiles), *tiles)
        out.write('  <data encoding="base64" compression="zlib">\n   ')
        out.write(base64.b64encode(zlib.compress(data, 6)).decode())
        out.write('\n  </data>\n')
    else:
        out.write('  <data encoding="csv">\n')
        for y in range(size):
            row = ",".join(map(str, tiles[y * size:(y + 1) * size]))
            out.write(row + (",\n" if y + 1 < size else "\n"))
        out.write('</data>\n')
    out.write(' </layer>\n')
out.write(' <objectgroup name="things">\n')
for i in range(objects):
    out.write(f'  <object id="{i + 1}" name="o{i}" type="thing" x="{rng.randrange(size * 16)}" '
              f'y="{rng.randrange(size * 16)}"><properties>'
              f'<property name="a" value="{i}"/><property name="b" value="x{i}"/>'
              f'<property name="c" value="long value number {i}"/></properties></object>\n')
out.write(' </objectgroup>\n</map>\n')
