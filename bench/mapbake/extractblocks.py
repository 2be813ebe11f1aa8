#!/usr/bin/env python3
"""Inflates every block of a map file into one raw file for the floor
program: extractblocks.py <map file> <blocks file>.

The blocks file holds, for each block in file order, its inflated length
as a 32-bit little-endian word followed by its inflated bytes."""
import struct, sys, zlib

data = open(sys.argv[1], "rb").read()
words = struct.unpack(">12I", data[:48])
pool_block, ref_block, layer_count = words[3], words[5], words[6]
layer_block, object_block = words[7], words[9]
at = 48
blocks = []


def take(length):
    global at
    block = zlib.decompress(data[at:at + length])
    at += length
    blocks.append(block)
    return block


take(pool_block)
take(ref_block)
take(object_block)
layers = take(layer_block)
for i in range(layer_count):
    take(struct.unpack(">I", layers[32 * i + 16:32 * i + 20])[0])
index = data[at:at + 8 * layer_count]
at += 8 * layer_count
for i in range(layer_count):
    take(struct.unpack(">I", index[8 * i + 4:8 * i + 8])[0])
with open(sys.argv[2], "wb") as out:
    for block in blocks:
        out.write(struct.pack("<I", len(block)))
        out.write(block)
