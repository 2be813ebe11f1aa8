#!/usr/bin/env python3
"""Writes the strings and index blocks that kvpack compressed, decoded from
its table file, as one file each: extract.py <table> <blocks dir>. The floor
then deflates exactly the bytes kvpack deflates."""
import os
import struct
import sys
import zlib


def main():
    table, out = sys.argv[1], sys.argv[2]
    os.makedirs(out, exist_ok=True)
    data = open(table, "rb").read()
    magic, count = struct.unpack_from(">II", data, 0)
    assert magic == 0x3411BF00
    offset = 8
    for n in range(count):
        entries, packed_strings, strings_length, packed_index = struct.unpack_from(">IIII", data, offset)
        offset += 48
        strings = zlib.decompress(data[offset:offset + packed_strings])
        offset += packed_strings
        index = zlib.decompress(data[offset:offset + packed_index])
        offset += packed_index
        assert len(strings) == strings_length and len(index) == entries * 12
        for kind, block in (("strings", strings), ("index", index)):
            with open(os.path.join(out, "%05d.%s" % (n, kind)), "wb") as f:
                f.write(block)


if __name__ == "__main__":
    main()
