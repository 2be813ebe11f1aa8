#!/usr/bin/env python3
"""Runs kvpack, kvpack on one worker (where it has --jobs) and the floors on
each workload, side by side, and prints median, minimum and maximum wall
times, peak memory and ratios:
measure.py <kvpack> <floor> <scratch> [rounds] <name=dir>...

Two floors: "file floor" reads every section file and deflates its bytes at
level 9; "block floor" reads and deflates, at level 9, exactly the strings
and index blocks that kvpack compressed (taken from its table file), so
kvpack / block floor is kvpack's own overhead."""
import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(HERE))
import sidebyside  # noqa: E402


def takes_jobs(kvpack, scratch):
    """True when this kvpack has the --jobs option (builds before it had not)."""
    source = os.path.join(scratch, "probe")
    os.makedirs(source, exist_ok=True)
    with open(os.path.join(source, "s"), "w") as out:
        out.write("k\tv\n")
    done = subprocess.run([kvpack, "--jobs", "1", source, os.path.join(scratch, "probe.table")],
                          stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return done.returncode == 0


def main():
    kvpack, floor, scratch = sys.argv[1:4]
    rest = sys.argv[4:]
    rounds = 3
    if rest and "=" not in rest[0]:
        rounds = int(rest.pop(0))
    jobs = takes_jobs(kvpack, scratch)
    print("cores: %d; kvpack --jobs: %s; %d rounds" % (
        sidebyside.cpu_count(), "yes" if jobs else "no", rounds), flush=True)
    for workload in rest:
        name, directory = workload.split("=", 1)
        output = os.path.join(scratch, "table")
        blocks = os.path.join(scratch, "blocks")
        subprocess.run([kvpack, directory, output], check=True, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
        subprocess.run([sys.executable, os.path.join(HERE, "extract.py"), output, blocks], check=True)
        commands = [("kvpack", [kvpack, directory, output])]
        if jobs:
            commands.append(("kvpack --jobs 1", [kvpack, "--jobs", "1", directory, output]))
        commands += [("block floor", [floor, blocks]), ("file floor", [floor, directory])]
        results = sidebyside.compare(commands, rounds)
        sidebyside.print_results(name, results, [
            ("kvpack", "kvpack --jobs 1"), ("kvpack", "block floor"),
            ("kvpack --jobs 1", "block floor"), ("kvpack", "file floor")])
        subprocess.run(["rm", "-rf", blocks, output], check=True)


if __name__ == "__main__":
    main()
