#!/usr/bin/env python3
"""Side-by-side timing for the benchmarks.

Every command of a comparison runs once per round, in the same order each
round, so a machine that slows down or speeds up during the benchmark slows
every command alike; the figures are the median, minimum and maximum wall
time over the rounds, and the largest peak resident memory. Each command is
started through the small peakrun launcher so that its peak memory is its
own and not that of the Python interpreter that started it."""
import os
import shutil
import statistics
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
_launcher = None


def launcher():
    """Builds peakrun once per process (static where the C library allows)."""
    global _launcher
    if _launcher is None:
        scratch = tempfile.mkdtemp(prefix="bench-launcher-")
        path = os.path.join(scratch, "peakrun")
        source = os.path.join(HERE, "peakrun.c")
        if subprocess.run(["gcc", "-O2", "-static", "-o", path, source],
                          stderr=subprocess.DEVNULL).returncode != 0:
            subprocess.run(["gcc", "-O2", "-o", path, source], check=True)
        _launcher = path
    return _launcher


def run_once(argv, stdout_path="/dev/null"):
    """Wall seconds and peak KiB of one run; exits the benchmark on failure."""
    done = subprocess.run([launcher(), stdout_path] + argv, stdout=subprocess.PIPE,
                          stderr=subprocess.DEVNULL, check=False)
    if done.returncode != 0:
        sys.exit("benchmark command failed: %s" % " ".join(argv))
    seconds, kib = done.stdout.split()
    return float(seconds), int(kib)


def pinned(argv, cpus="0,1"):
    return ["taskset", "-c", cpus] + argv


def compare(commands, rounds, before_each=None):
    """commands: list of (name, argv) or (name, argv, stdout_path).
    Returns {name: (median s, min s, max s, peak MiB)}."""
    times = {c[0]: [] for c in commands}
    peaks = {c[0]: 0 for c in commands}
    for _ in range(rounds):
        for command in commands:
            name, argv = command[0], command[1]
            stdout_path = command[2] if len(command) > 2 else "/dev/null"
            if before_each:
                before_each()
            seconds, kib = run_once(argv, stdout_path)
            times[name].append(seconds)
            peaks[name] = max(peaks[name], kib)
    return {name: (statistics.median(values), min(values), max(values), peaks[name] / 1024.0)
            for name, values in times.items()}


def print_results(title, results, ratios):
    """ratios: list of (numerator name, denominator name)."""
    print("%s" % title)
    for name, (median, low, high, peak) in results.items():
        print("  %-26s %8.3f s  (min %.3f, max %.3f)  %8.1f MiB peak" %
              (name, median, low, high, peak))
    for top, bottom in ratios:
        if top in results and bottom in results:
            print("  %-40s %6.2fx time  %6.2fx memory" % (
                top + " / " + bottom, results[top][0] / results[bottom][0],
                results[top][3] / results[bottom][3]))
    sys.stdout.flush()


def cpu_count():
    return len(os.sched_getaffinity(0))


def have(program):
    return shutil.which(program) is not None
