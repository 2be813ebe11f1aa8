#!/usr/bin/env python3
"""wimbel-inspect --render against the editor's own picture: every example
map (and every map the editor saved for the mapbake tests) converted as the
editor extension's wimbel-whole format converts it, drawn, and compared
pixel for pixel with what tmxrasterizer --no-smoothing draws of the same
map, allowing 2 in a channel for blending that rounds otherwise.

The editor draws things the picture of a map file cannot show, so its copy
of each map leaves them out: objects that are not tiles (shapes and text,
which the render does not draw) and collision layers, which become the
upper bits of the cells below them. The maps are converted with
--turned-tiles, which gives a tileset's first tile an id of its own, so the
copy keeps every tile.

Without tmxrasterizer the tests report themselves skipped (exit status 77,
which CTest counts as skipped)."""
import glob
import os
import shutil
import subprocess
import sys
import tempfile
import unittest
import xml.etree.ElementTree as ElementTree

from editor_tests import png_pixels

BUILD = os.environ.get("WIMBEL_BUILD", "build")
SOURCE = os.path.abspath(os.environ.get("WIMBEL_SOURCE", "."))
BIN = os.path.abspath(os.path.join(BUILD, "bin"))
RASTERIZER = shutil.which("tmxrasterizer")
SKIPPED = 77

# Maps whose map file lacks what the editor draws (mapbake --details does not
# carry it yet); each must still differ, so that the entry goes once it does not.
KNOWN_GAPS = {
    # A collection tile with an id beyond the tileset's tile count gets no
    # list, so its image is not named.
    "editor/mixed-tilesets.tmx": "differ",
    # Tile objects of a tileset that no tile layer uses: nothing names the
    # tileset's image.
    "editor/tile-objects.tmx": "refused",
    # Tiles turned by 60 and 120 degrees on a hexagonal map, which no tile
    # of the grid can show: stored unturned, with a warning.
    "editor/hexagonal-rotated.tmx": "differ",
}

FOLDERS = [os.path.join(SOURCE, "examples", "mapbake"),
           os.path.join(SOURCE, "tests", "mapbake", "fixtures", "editor")]


def read_png(path):
    """Width, height and the pixels as (r, g, b, a), row by row."""
    width, height, rows = png_pixels(path)
    return width, height, [tuple(row[x:x + 4]) for row in rows for x in range(0, len(row), 4)]


def editor_copy(source, target):
    """Writes the map as the render can show it: without objects that are
    not tiles and collision layers."""
    tree = ElementTree.parse(source)
    root = tree.getroot()
    for group in root.iter("objectgroup"):
        for thing in list(group.findall("object")):
            if thing.get("gid") is None or thing.find("text") is not None:
                group.remove(thing)
    # A collision layer is folded into the cells' upper bits, not drawn.
    for parent in [root] + list(root.iter("group")):
        for layer in list(parent.findall("layer")):
            if layer.get("name") == "collision":
                parent.remove(layer)
    tree.write(target, encoding="UTF-8", xml_declaration=True)


def run(*command, cwd=None):
    environment = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    runtime = tempfile.mkdtemp()
    environment["XDG_RUNTIME_DIR"] = runtime
    try:
        return subprocess.run(command, cwd=cwd, env=environment, stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE, text=True, timeout=120)
    finally:
        shutil.rmtree(runtime)


class Pictures(unittest.TestCase):
    def setUp(self):
        scratch = tempfile.TemporaryDirectory()
        self.addCleanup(scratch.cleanup)
        self.scratch = scratch.name

    def test_every_map_is_drawn_as_the_editor_draws_it(self):
        options = ["--split-mixed-layers", "--details", "--turned-tiles"]
        compared = 0
        for folder in FOLDERS:
            copy = os.path.join(self.scratch, os.path.basename(folder))
            shutil.copytree(folder, copy)
            for source in sorted(glob.glob(os.path.join(copy, "*.tmx"))):
                name = os.path.splitext(os.path.basename(source))[0]
                with self.subTest(map=os.path.relpath(source, self.scratch)):
                    gap = KNOWN_GAPS.get(os.path.relpath(source, self.scratch))
                    outcome = self.compare(copy, source, name, options)
                    if gap:
                        self.assertEqual(outcome, gap, "now drawn as the editor draws it: remove it from KNOWN_GAPS")
                        self.skipTest("the map file cannot show it yet: " + gap)
                    self.assertEqual(outcome, "same")
                    compared += 1
        self.assertGreater(compared, 2)

    def compare(self, copy, source, name, options):
        """Converts, draws and rasterizes one map: "same", "differ" (the
        pixels that differ printed) or "refused" (the render's message
        printed)."""
        converted = run(os.path.join(BIN, "mapbake"), *options, source, name + ".wmap", cwd=copy)
        self.assertEqual(converted.returncode, 0, converted.stderr)
        drawn = run(os.path.join(BIN, "wimbel-inspect"), "--render", name + "-ours.png", name + ".wmap", cwd=copy)
        if drawn.returncode != 0:
            print(drawn.stderr, end="")
            return "refused"
        editors = os.path.join(copy, name + "-editor.tmx")
        editor_copy(source, editors)
        rasterized = run(RASTERIZER, "--no-smoothing", editors, name + "-editor.png", cwd=copy)
        self.assertEqual(rasterized.returncode, 0, rasterized.stderr)
        ours = read_png(os.path.join(copy, name + "-ours.png"))
        theirs = read_png(os.path.join(copy, name + "-editor.png"))
        self.assertEqual(ours[:2], theirs[:2])
        differing = [(i % ours[0], i // ours[0], a, b) for i, (a, b) in enumerate(zip(ours[2], theirs[2]))
                     if (a[3] or b[3]) and max(abs(x - y) for x, y in zip(a, b)) > 2]
        if differing:
            print("%s: %d pixels differ, the first (x, y, ours, the editor's): %s" %
                  (name, len(differing), differing[:3]))
            return "differ"
        return "same"


if __name__ == "__main__":
    if RASTERIZER is None:
        print("tmxrasterizer is not installed; skipped")
        sys.exit(SKIPPED)
    unittest.main()
