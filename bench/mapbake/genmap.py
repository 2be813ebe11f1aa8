#!/usr/bin/env python3
"""Writes a large TMX map for the mapbake benchmark, and beside it the raw
little-endian tile bytes of each layer (for the floor program).

genmap.py <out.tmx> <base64|csv> [size] [objects]"""
import base64, random, struct, sys, zlib

path, encoding = sys.argv[1], sys.argv[2]
size = int(sys.argv[3]) if len(sys.argv) > 3 else 2048
objects = int(sys.argv[4]) if len(sys.argv) > 4 else 20000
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
raw = open(path + ".tiles", "wb")
for layer in range(4):
    # Runs of tiles, as painted maps have, so the data compresses as real maps do.
    tiles = []
    while len(tiles) < size * size:
        tiles.extend([rng.randrange(1, 257)] * rng.randrange(1, 40))
    tiles = tiles[:size * size]
    data = struct.pack("<%dI" % len(tiles), *tiles)
    raw.write(data)
    out.write(f' <layer id="{layer + 1}" name="layer{layer}" width="{size}" height="{size}">\n')
    out.write(f'  <properties><property name="z" value="{layer}"/></properties>\n')
    if encoding == "base64":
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
