#!/usr/bin/env python3
"""Runs a command several times and prints its median wall time and its peak
resident memory: measure.py <runs> <command...>"""
import os, statistics, subprocess, sys, time

runs = int(sys.argv[1])
command = sys.argv[2:]
times, peaks = [], []
for _ in range(runs):
    start = time.monotonic()
    child = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(child.pid, 0)
    times.append(time.monotonic() - start)
    peaks.append(usage.ru_maxrss)  # KiB
    if status != 0:
        sys.exit(f"{command[0]} failed with status {status}")
print(f"{statistics.median(times):.3f} {max(peaks)}")
