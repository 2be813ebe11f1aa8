#!/usr/bin/env python3
"""Writes the kvpack workloads: generate.py <many dir> <large dir>.

many:  10000 sections of 100 entries each (about 3 KB a section)
large: 3 sections of about 20 MB each
"""
import os
import random
import sys

WORDS = ("sword shield potion scroll gold silver iron dragon castle forest river "
         "village merchant guard quest reward ancient hidden north south east west "
         "fire water earth wind light shadow").split()


def section_text(rng, entries):
    lines = []
    for i in range(entries):
        if i % 10 == 0:
            lines.append("# group %d\n" % (i // 10))
        value = " ".join(rng.choice(WORDS) for _ in range(rng.randint(1, 6)))
        if rng.random() < 0.2:
            value += "<" + str(rng.randint(0, 99999))
        lines.append("%s_%d\t%s\n" % (rng.choice(WORDS), i, value))
    return "".join(lines)


def main():
    many, large = sys.argv[1], sys.argv[2]
    rng = random.Random(1)
    os.makedirs(many, exist_ok=True)
    for n in range(10000):
        with open(os.path.join(many, "section%05d.txt" % n), "w") as f:
            f.write(section_text(rng, 100))
    os.makedirs(large, exist_ok=True)
    for n in range(3):
        chunks = []
        size = 0
        while size < 20 * 1000 * 1000:
            chunk = section_text(rng, 1000)
            chunks.append(chunk)
            size += len(chunk)
        with open(os.path.join(large, "large%d.txt" % n), "w") as f:
            f.write("".join(chunks))


if __name__ == "__main__":
    main()
