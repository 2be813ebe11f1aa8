#!/usr/bin/env python3
"""Writes the example map: a 64 x 32 tileset image of eight 16 x 16 tiles
(terrain.png) and a 10 x 8 map (village.tmx) with a base64+zlib ground layer,
a csv decoration layer, a collision layer, objects and map properties."""
import base64, struct, zlib, os

here = os.path.dirname(os.path.abspath(__file__))

def png(path, width, height, pixel):
    rows = b"".join(b"\x00" + b"".join(bytes(pixel(x, y)) for x in range(width)) for y in range(height))
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    data = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
    data += chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(data)

colours = [(92, 160, 72), (70, 130, 60), (150, 120, 80), (60, 110, 200),
           (170, 170, 170), (120, 80, 40), (220, 200, 90), (200, 60, 60)]

def tile_pixel(x, y):
    tile = (y // 16) * 4 + x // 16
    r, g, b = colours[tile]
    edge = x % 16 in (0, 15) or y % 16 in (0, 15)
    shade = 0.8 if edge else 1.0
    return (int(r * shade), int(g * shade), int(b * shade), 255)

png(os.path.join(here, "terrain.png"), 64, 32, tile_pixel)

W, H = 10, 8
ground = [1] * (W * H)            # grass everywhere
for x in range(W):
    ground[3 * W + x] = 3         # a dirt road
for y in range(H):
    ground[y * W + 7] = 4         # a river
ground[3 * W + 7] = 5             # a stone bridge
decor = [0] * (W * H)
for i in (11, 14, 22, 55, 61):
    decor[i] = 2                  # darker grass
decor[0 * W + 2] = 6              # a wooden house
decor[6 * W + 3] = 7              # treasure
collision = [0] * (W * H)
for y in range(H):
    if y != 3:
        collision[y * W + 7] = 2  # the river blocks, the bridge does not
collision[0 * W + 2] = 2          # the house blocks

ground_b64 = base64.b64encode(zlib.compress(struct.pack("<%dI" % len(ground), *ground), 9)).decode()
def csv(values):
    return ",\n".join(",".join(str(v) for v in values[y * W:(y + 1) * W]) for y in range(H))

tmx = f"""<?xml version="1.0" encoding="UTF-8"?>
<map version="1.10" tiledversion="1.10.2" orientation="orthogonal" renderorder="right-down" width="{W}" height="{H}" tilewidth="16" tileheight="16" infinite="0" nextlayerid="5" nextobjectid="4">
 <properties>
  <property name="title" value="Village"/>
  <property name="music" value="village.ogg"/>
 </properties>
 <tileset firstgid="1" name="terrain" tilewidth="16" tileheight="16" tilecount="8" columns="4">
  <image source="terrain.png" width="64" height="32"/>
  <tile id="3">
   <properties>
    <property name="water" value="true"/>
   </properties>
  </tile>
  <tile id="6">
   <properties>
    <property name="loot" value="gold"/>
    <property name="amount" value="50"/>
   </properties>
  </tile>
 </tileset>
 <layer id="1" name="ground" width="{W}" height="{H}">
  <properties>
   <property name="z" value="0"/>
  </properties>
  <data encoding="base64" compression="zlib">
   {ground_b64}
  </data>
 </layer>
 <layer id="2" name="decoration" width="{W}" height="{H}">
  <data encoding="csv">
{csv(decor)}
</data>
 </layer>
 <layer id="3" name="collision" width="{W}" height="{H}">
  <data encoding="csv">
{csv(collision)}
</data>
 </layer>
 <objectgroup id="4" name="actors">
  <object id="1" name="hero" type="spawn" x="16" y="64"/>
  <object id="2" name="door" type="exit" x="32" y="16">
   <properties>
    <property name="target" value="house.tmx"/>
   </properties>
  </object>
  <object id="3" name="chest" type="loot" x="48" y="96">
   <properties>
    <property name="locked" value="false"/>
    <property name="key" value="brass"/>
   </properties>
  </object>
 </objectgroup>
</map>
"""
with open(os.path.join(here, "village.tmx"), "w") as f:
    f.write(tmx)
