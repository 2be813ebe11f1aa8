#!/usr/bin/env python3
"""Runs kvpack and the floor on each workload and prints median wall times,
peak memory and ratios: measure.py <kvpack> <floor> <scratch> <name=dir>...

Two floors: "file floor" reads every section file and deflates its bytes at
level 9; "block floor" reads and deflates, at level 9, exactly the strings
and index blocks that kvpack compressed (taken from its table file), so
kvpack / block floor is kvpack's own overhead."""
import os
import subprocess
import sys

RUNS = 3
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(HERE))
from measure import measure as shared_measure  # noqa: E402


def measure(argv):
    """Median wall time (s) and largest peak RSS (MB) over RUNS runs."""
    return shared_measure(argv, RUNS)


def main():
    kvpack, floor, scratch = sys.argv[1:4]
    print("%-22s %9s %9s %9s %8s %8s %9s %9s %9s" % (
        "workload", "kvpack s", "block s", "file s", "/block", "/file",
        "kvpack MB", "block MB", "file MB"))
    for workload in sys.argv[4:]:
        name, directory = workload.split("=", 1)
        output = os.path.join(scratch, "table")
        blocks = os.path.join(scratch, "blocks")
        kv_time, kv_peak = measure([kvpack, directory, output])
        subprocess.run([sys.executable, os.path.join(HERE, "extract.py"), output, blocks], check=True)
        block_time, block_peak = measure([floor, blocks])
        file_time, file_peak = measure([floor, directory])
        subprocess.run(["rm", "-rf", blocks, output], check=True)
        print("%-22s %9.3f %9.3f %9.3f %7.2fx %7.2fx %9.1f %9.1f %9.1f" % (
            name, kv_time, block_time, file_time, kv_time / block_time, kv_time / file_time,
            kv_peak, block_peak, file_peak))


if __name__ == "__main__":
    main()
