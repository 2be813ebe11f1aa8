#!/usr/bin/env python3
"""Median wall time and peak resident memory of a command over several runs.

As a program: measure.py <runs> <command...> prints "<seconds> <peak KiB>".
As a module: measure(argv, runs) returns (median seconds, peak MiB)."""
import os
import statistics
import subprocess
import sys
import time


def measure(argv, runs):
    times, peaks = [], []
    for _ in range(runs):
        start = time.perf_counter()
        child = subprocess.Popen(argv, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        _, status, usage = os.wait4(child.pid, 0)
        times.append(time.perf_counter() - start)
        peaks.append(usage.ru_maxrss / 1024.0)  # ru_maxrss is in KiB
        if status != 0:
            sys.exit("%s failed with status %d" % (" ".join(argv), status))
    return statistics.median(times), max(peaks)


if __name__ == "__main__":
    seconds, peak = measure(sys.argv[2:], int(sys.argv[1]))
    print("%.3f %d" % (seconds, peak * 1024))
