#!/usr/bin/env python3
"""mapbake side by side with the converter users already have (the Tiled
editor's own JSON export, where tiled is installed), with the floor (the
Mini-XML load, the layer decoding and the level-9 deflate of every block
of the map file, on one thread), and with itself on one worker.

bench.py <bin directory> [rounds] [quick]

"quick" shrinks every map (an eighth of the side, a tenth of the objects) to
check that the benchmark runs; its figures mean little.

Each comparison runs with all the cores the process may use, and pinned to
two cores (taskset -c 0,1, on both sides)."""
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(HERE))
import sidebyside  # noqa: E402

MAPS = [("base64", 2048, 20000, "runs"), ("csv", 2048, 20000, "runs"),
        ("base64", 256, 200000, "runs"), ("base64", 1024, 20000, "random")]


def takes_option(mapbake, scratch, option):
    """True when this mapbake has the option (options such as --jobs and
    --details came in later builds); option is a list of words."""
    tmx = os.path.join(scratch, "probe.tmx")
    with open(tmx, "w") as out:
        out.write('<?xml version="1.0"?>\n<map orientation="orthogonal" width="1" height="1" '
                  'tilewidth="8" tileheight="8"></map>\n')
    done = subprocess.run([mapbake, *option, tmx, tmx + ".wmap"],
                          stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return done.returncode == 0


def main():
    bin_dir = os.path.abspath(sys.argv[1])
    rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 3
    quick = len(sys.argv) > 3 and sys.argv[3] == "quick"
    mapbake = os.path.join(bin_dir, "mapbake")
    scratch = tempfile.mkdtemp(prefix="mapbake-bench-")
    floor = os.path.join(scratch, "floor")
    subprocess.run(["g++", "-O2", "-std=c++17", "-o", floor, os.path.join(HERE, "floor.cpp")] +
                   subprocess.run(["pkg-config", "--cflags", "--libs", "mxml"], check=True,
                                  capture_output=True, text=True).stdout.split() + ["-lz"],
                   check=True)
    jobs = takes_option(mapbake, scratch, ["--jobs", "1"])
    details = takes_option(mapbake, scratch, ["--details"])
    tiled = sidebyside.have("tiled")
    os.environ.setdefault("QT_QPA_PLATFORM", "offscreen")
    print("cores: %d; mapbake --jobs: %s; tiled: %s; %d rounds" % (
        sidebyside.cpu_count(), "yes" if jobs else "no", "yes" if tiled else "no", rounds),
          flush=True)
    try:
        for form, size, objects, pattern in MAPS:
            tmx = os.path.join(scratch, "map.tmx")
            wmap = os.path.join(scratch, "map.wmap")
            blocks = os.path.join(scratch, "map.blocks")
            if quick:
                size, objects = size // 8, objects // 10
            subprocess.run([sys.executable, os.path.join(HERE, "genmap.py"), tmx, form,
                            str(size), str(objects), pattern], check=True)
            title = "%d x %d, 4 %s layers%s, %d objects" % (
                size, size, "csv" if form == "csv" else "base64+zlib",
                " of random ids" if pattern == "random" else "", objects)
            subprocess.run([mapbake, tmx, wmap], check=True, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL)
            subprocess.run([sys.executable, os.path.join(HERE, "extractblocks.py"), wmap, blocks],
                           check=True)
            for mode in ("all cores", "2 cores"):
                wrap = (lambda argv: argv) if mode == "all cores" else sidebyside.pinned
                commands = [("mapbake", wrap([mapbake, tmx, wmap]))]
                if jobs:
                    commands.append(("mapbake --jobs 1", wrap([mapbake, "--jobs", "1", tmx, wmap])))
                # What --details costs on the map with objects: the geometry
                # of each object and the looks of each layer.
                if details and objects and size == MAPS[0][1] // (8 if quick else 1):
                    commands.append(("mapbake --details", wrap([mapbake, "--details", tmx, wmap])))
                commands.append(("floor", wrap([floor, tmx, blocks])))
                if tiled:
                    commands.append(("tiled --export-map json",
                                     wrap(["tiled", "--export-map", "json", tmx,
                                           os.path.join(scratch, "map.json")])))
                results = sidebyside.compare(commands, rounds)
                sidebyside.print_results("%s, %s" % (title, mode), results, [
                    ("mapbake", "tiled --export-map json"), ("mapbake", "floor"),
                    ("mapbake --jobs 1", "floor"), ("mapbake", "mapbake --jobs 1"),
                    ("mapbake --details", "mapbake")])
    finally:
        subprocess.run(["rm", "-rf", scratch])


if __name__ == "__main__":
    main()
