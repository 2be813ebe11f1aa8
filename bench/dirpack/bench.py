#!/usr/bin/env python3
"""dirpack against cat and tar on two workloads: many small files and a few
large ones, and against an earlier build of dirpack when one is given.
Prints each tool's median wall time and peak memory, and the ratios of
dirpack to the others."""
import os
import random
import shutil
import subprocess
import sys
import tempfile


def make_small(directory, count=20000, seed=4):
    rng = random.Random(seed)
    pool = os.urandom(8192 * 4)
    for i in range(count):
        size = rng.randint(1024, 8192)
        start = rng.randint(0, len(pool) - size)
        with open(os.path.join(directory, "f%05d.dat" % i), "wb") as out:
            out.write(pool[start:start + size])


def make_large(directory, count=4, mebibytes=256):
    block = os.urandom(1 << 20)
    for i in range(count):
        with open(os.path.join(directory, "big%d.dat" % i), "wb") as out:
            for k in range(mebibytes):
                out.write(block[k % 7:] + block[:k % 7])


def run(launcher, args, stdout_path=None):
    """Wall time in seconds and peak resident memory in KiB of one run."""
    done = subprocess.run([launcher, stdout_path or "-"] + args,
                          stdout=subprocess.PIPE, check=False)
    if done.returncode != 0:
        sys.exit("failed: %s" % args[0])
    seconds, kib = done.stdout.split()
    return float(seconds), int(kib)


def median(values):
    ordered = sorted(values)
    return ordered[len(ordered) // 2]


def measure(name, launcher, bin_dir, earlier_dir, work, source, repeats):
    files = [os.path.join(source, n) for n in sorted(os.listdir(source))]
    output = os.path.join(work, "output")
    # The archive's data area starts 12 + 140 bytes per file into the output,
    # off the page boundaries; "cat at offset" writes the same bytes at the
    # same positions, which costs the kernel more than an aligned copy.
    header = 12 + 140 * len(files)
    tools = {
        "dirpack": ([os.path.join(bin_dir, "dirpack"), source, output], None),
        "cat": (["cat"] + files, output),
        "cat at offset": (["cat"] + files, "+" + output),
        "tar -cf": (["tar", "-cf", output, "-C", work, os.path.basename(source)], None),
    }
    if earlier_dir:
        tools["earlier dirpack"] = ([os.path.join(earlier_dir, "dirpack"), source, output], None)
    times = {tool: [] for tool in tools}
    memory = {tool: 0 for tool in tools}
    order = list(tools)
    for round_number in range(repeats):
        # Each round starts with the next tool, so that none always runs
        # right after the same one.
        shift = round_number % len(order)
        for tool in order[shift:] + order[:shift]:
            args, stdout_path = tools[tool]
            if os.path.exists(output):
                os.unlink(output)
            if stdout_path and stdout_path.startswith("+"):
                with open(output, "wb") as prefix:
                    prefix.write(bytes(header))
            # What earlier runs (and the set-up) left to write back is on
            # the disk before the clock starts, so no tool pays for another.
            os.sync()
            elapsed, peak = run(launcher, args, stdout_path)
            times[tool].append(elapsed)
            memory[tool] = max(memory[tool], peak)
    os.unlink(output)
    print("%s (median of %d runs)" % (name, repeats))
    for tool in tools:
        print("  %-14s %8.3f s  (min %.3f, max %.3f)  %7.1f MiB peak" % (
            tool, median(times[tool]), min(times[tool]), max(times[tool]), memory[tool] / 1024))
    own = median(times["dirpack"])
    print("  dirpack/cat %.2fx   dirpack/cat at offset %.2fx   dirpack/tar %.2fx" %
          (own / median(times["cat"]), own / median(times["cat at offset"]),
           own / median(times["tar -cf"])))
    if earlier_dir:
        earlier = median(times["earlier dirpack"])
        print("  earlier dirpack/cat %.2fx   dirpack/earlier dirpack %.2fx" %
              (earlier / median(times["cat"]), own / earlier))


def main():
    bin_dir, launcher = sys.argv[1], sys.argv[2]
    earlier_dir = sys.argv[3] if len(sys.argv) > 3 else None
    work = tempfile.mkdtemp(prefix="dirpack-bench-")
    try:
        _, base = run(launcher, ["true"])
        print("peak memory includes about %.1f MiB that the launcher starts with" % (base / 1024))
        source = os.path.join(work, "small")
        os.mkdir(source)
        make_small(source)
        measure("20000 files of 1 to 8 KiB", launcher, bin_dir, earlier_dir, work, source, 9)
        shutil.rmtree(source)

        source = os.path.join(work, "large")
        os.mkdir(source)
        make_large(source)
        measure("4 files of 256 MiB", launcher, bin_dir, earlier_dir, work, source, 9)
    finally:
        shutil.rmtree(work)


if __name__ == "__main__":
    main()
