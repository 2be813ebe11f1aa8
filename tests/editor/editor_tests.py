#!/usr/bin/env python3
"""The editor extension (editors/tiled/wimbel.js) in the Tiled editor itself,
run without a display: exports from the editor's command line
(tiled --export-map) and, for what only the window does, from a window the
tests open and close.

Every run has a settings folder of its own in a temporary directory, holding
the extension, so the user's editor settings are neither read nor changed.
Without the editor installed the tests report themselves skipped (exit
status 77, which CTest counts as skipped).

CTest passes the build and source directories in WIMBEL_* environment
variables (tests/editor/CMakeLists.txt)."""
import glob
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest
import zlib

BUILD = os.environ.get("WIMBEL_BUILD", "build")
SOURCE = os.path.abspath(os.environ.get("WIMBEL_SOURCE", "."))
BIN = os.path.abspath(os.path.join(BUILD, "bin"))
MAPBAKE = os.path.join(BIN, "mapbake")
EXTENSION = os.path.join(SOURCE, "editors", "tiled", "wimbel.js")
TILED = shutil.which("tiled")
SKIPPED = 77

# The maps the extension is tried on, relative to the source tree.
MAPS = sorted(os.path.relpath(path, SOURCE) for path in
              glob.glob(os.path.join(SOURCE, "examples", "mapbake", "*.tmx")) +
              glob.glob(os.path.join(SOURCE, "tests", "mapbake", "fixtures", "editor", "*.tmx")))
# Maps that are not in the form this editor saves, so that the editor's
# export differs from mapbake on the file as it is; it equals mapbake on the
# map as the editor saves it.
NOT_AS_SAVED = {
    # Written by make_example.py with their properties in their own order;
    # the editor writes properties sorted by name.
    "examples/mapbake/harbor.tmx",
    "examples/mapbake/village.tmx",
    # Objects with the "class" attribute of Tiled 1.9, which 1.8 does not read.
    "tests/mapbake/fixtures/editor/class.tmx",
    # Class properties of the custom types of types.tiled-project: the
    # editor's command line opens no project, and without one the editor
    # drops the members of such a property when it writes the map.
    "tests/mapbake/fixtures/editor/class-properties.tmx",
    "tests/mapbake/fixtures/editor/project-defaults.tmx",
}

# A map whose only tile layer is a collision layer, which has no layer to
# fold into: mapbake refuses it, whatever the editor does to the map.
REFUSED_MAP = """<?xml version="1.0" encoding="UTF-8"?>
<map version="1.8" tiledversion="1.8.2" orientation="orthogonal" renderorder="right-down" width="2" height="2" tilewidth="16" tileheight="16" infinite="0" nextlayerid="2" nextobjectid="1">
 <tileset firstgid="1" name="terrain" tilewidth="16" tileheight="16" tilecount="8" columns="4">
  <image source="terrain.png" width="64" height="32"/>
 </tileset>
 <layer id="1" name="collision" width="2" height="2">
  <data encoding="csv">
1,2,
3,4
</data>
 </layer>
</map>
"""

# A layer with tiles of two tilesets, which only the one-layer-per-tileset
# format keeps apart.
MIXED_MAP = """<?xml version="1.0" encoding="UTF-8"?>
<map version="1.8" tiledversion="1.8.2" orientation="orthogonal" renderorder="right-down" width="3" height="2" tilewidth="16" tileheight="16" infinite="0" nextlayerid="2" nextobjectid="1">
 <tileset firstgid="1" name="terrain" tilewidth="16" tileheight="16" tilecount="8" columns="4">
  <image source="terrain.png" width="64" height="32"/>
 </tileset>
 <tileset firstgid="9" name="items" tilewidth="16" tileheight="16" tilecount="8" columns="4">
  <image source="terrain.png" width="64" height="32"/>
 </tileset>
 <layer id="1" name="ground" width="3" height="2">
  <data encoding="csv">
1,9,2,
10,3,0
</data>
 </layer>
</map>
"""

# Everything --details carries: objects of each shape, rotated, hidden and
# tile objects (one flipped and without a saved size), a group with looks
# around a layer, an image layer, an object group with properties, a
# staggered map with a background colour.
WHOLE_MAP = """<?xml version="1.0" encoding="UTF-8"?>
<map version="1.8" tiledversion="1.8.2" orientation="staggered" renderorder="right-down" width="3" height="2" tilewidth="16" tileheight="16" infinite="0" staggeraxis="x" staggerindex="even" backgroundcolor="#336699" nextlayerid="6" nextobjectid="8">
 <tileset firstgid="1" name="terrain" tilewidth="16" tileheight="16" tilecount="8" columns="4" objectalignment="bottomleft">
  <image source="terrain.png" width="64" height="32"/>
  <tile id="1">
   <animation>
    <frame tileid="1" duration="100"/>
    <frame tileid="2" duration="150"/>
   </animation>
  </tile>
 </tileset>
 <group id="1" name="world" offsetx="4" offsety="-2.5" opacity="0.5" tintcolor="#ff8000">
  <layer id="2" name="ground" width="3" height="2" opacity="0.5" visible="0" parallaxx="0.5">
   <data encoding="csv">
1,2,2,
3,3,0
</data>
  </layer>
 </group>
 <imagelayer id="3" name="sky" offsetx="1" repeatx="1">
  <image source="terrain.png" width="64" height="32"/>
 </imagelayer>
 <objectgroup id="4" name="things" draworder="index">
  <properties>
   <property name="kind" value="spawns"/>
  </properties>
  <object id="1" name="box" type="zone" x="100.5" y="-3.25" width="20" height="10.75" rotation="45"/>
  <object id="2" name="round" x="1" y="2" width="3" height="4">
   <ellipse/>
  </object>
  <object id="3" name="spot" x="5" y="6">
   <point/>
  </object>
  <object id="4" name="wall" x="10" y="20" visible="0">
   <polygon points="0,0 32.5,0 16,-8"/>
  </object>
  <object id="5" name="sign" x="1" y="2" width="50" height="10">
   <text wrap="1">Hello   world</text>
  </object>
  <object id="6" name="rock" gid="2147483651" x="32" y="48"/>
  <object id="7" name="big" gid="2" x="8" y="8" width="32" height="32"/>
 </objectgroup>
</map>
"""

# Stands in for mapbake: records its arguments one a line, then whether the
# map it was given existed, then reports a warning naming that map and the
# count of refs mapbake prints, and writes no output.
RECORDER = """#!/bin/sh
record="$(dirname "$0")/arguments.txt"
: > "$record"
for argument in "$@"; do printf '%s\\n' "$argument" >> "$record"; done
for last in "$@"; do map=$penultimate; penultimate=$last; done
if [ -f "$map" ]; then echo exists >> "$record"; else echo missing >> "$record"; fi
echo "$map: warning: recorded" >&2
echo "7 refs" >&2
exit 0
"""

# Once the window shows the map named on the first line of
# export-request.txt, sets the map properties of the lines after the third
# (name, then value) as an author's unsaved edit, exports the map through
# the format and to the file named on the second and third lines, as
# "Export As" does, and writes export-done.txt with the text the export
# returned.
WINDOW_DRIVER = """
tiled.activeAssetChanged.connect(function(asset) {
  const request = new TextFile(tiled.extensionsPath + "/export-request.txt", TextFile.ReadOnly);
  const source = request.readLine();
  const format = request.readLine();
  const target = request.readLine();
  const edits = [];
  while (!request.atEof)
    edits.push(request.readLine());
  request.close();
  if (!asset || asset.fileName !== source)
    return;
  for (let i = 0; i + 1 < edits.length; i += 2)
    asset.setProperty(edits[i], edits[i + 1]);
  const error = tiled.mapFormat(format).write(asset, target);
  const done = new TextFile(tiled.extensionsPath + "/export-done.txt", TextFile.WriteOnly);
  done.write(error || "");
  done.commit();
});
"""


def write(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as file:
        file.write(text)


def read_bytes(path):
    with open(path, "rb") as file:
        return file.read()


def mapbake(*arguments, cwd=None):
    return subprocess.run([MAPBAKE, *arguments], cwd=cwd, stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, text=True)


def png_pixels(path):
    """The width, height and 8-bit RGBA rows of a non-interlaced 8-bit RGB
    or RGBA PNG, as tmxrasterizer and mapbake write them."""
    data = read_bytes(path)
    at, image = 8, b""
    while at < len(data):
        length = int.from_bytes(data[at:at + 4], "big")
        kind, body = data[at + 4:at + 8], data[at + 8:at + 8 + length]
        at += 12 + length
        if kind == b"IHDR":
            width, height = int.from_bytes(body[0:4], "big"), int.from_bytes(body[4:8], "big")
            depth, colour, interlace = body[8], body[9], body[12]
        elif kind == b"IDAT":
            image += body
    assert depth == 8 and colour in (2, 6) and interlace == 0, (depth, colour, interlace)
    step = 4 if colour == 6 else 3
    raw, rows, previous, at = zlib.decompress(image), [], bytearray(width * step), 0
    for _ in range(height):
        kind, row = raw[at], bytearray(raw[at + 1:at + 1 + width * step])
        at += 1 + width * step
        for i in range(len(row)):
            left = row[i - step] if i >= step else 0
            up, corner = previous[i], previous[i - step] if i >= step else 0
            if kind == 1:
                row[i] = (row[i] + left) & 255
            elif kind == 2:
                row[i] = (row[i] + up) & 255
            elif kind == 3:
                row[i] = (row[i] + (left + up) // 2) & 255
            elif kind == 4:
                guess = left + up - corner
                near = min((abs(guess - left), 0, left), (abs(guess - up), 1, up), (abs(guess - corner), 2, corner))
                row[i] = (row[i] + near[2]) & 255
        rows.append(bytes(row) if step == 4 else
                    b"".join(bytes(row[i:i + 3]) + b"\xff" for i in range(0, len(row), 3)))
        previous = row
    return width, height, rows


def editor_lines(stderr):
    """What the extension printed: Qt puts "qml: " before each line a script
    writes to the console."""
    return [line[len("qml: "):] for line in stderr.splitlines() if line.startswith("qml: ")]


def warnings_of(stderr):
    return [line for line in stderr.splitlines() if ": warning: " in line]


class EditorCase(unittest.TestCase):
    """A scratch directory, a settings folder in it with the extension, and
    mapbake of the build on PATH."""

    def setUp(self):
        scratch = tempfile.TemporaryDirectory()
        self.addCleanup(scratch.cleanup)
        self.scratch = scratch.name
        self.settings = os.path.join(self.scratch, "settings")
        self.extensions = os.path.join(self.settings, "config", "tiled", "extensions")
        os.makedirs(self.extensions)
        shutil.copy(EXTENSION, self.extensions)
        runtime = os.path.join(self.settings, "runtime")
        os.mkdir(runtime, 0o700)
        self.environment = {name: value for name, value in os.environ.items()
                            if name not in ("WIMBEL_MAPBAKE", "QT_MESSAGE_PATTERN", "DISPLAY")}
        self.environment.update(HOME=self.settings,
                                XDG_CONFIG_HOME=os.path.join(self.settings, "config"),
                                XDG_RUNTIME_DIR=runtime, QT_QPA_PLATFORM="offscreen",
                                # The window's lock against a second instance.
                                TMPDIR=runtime,
                                PATH=BIN + os.pathsep + os.environ.get("PATH", ""))

    def path(self, *parts):
        return os.path.join(self.scratch, *parts)

    def export(self, form, source, target, cwd=None, options=(), **environment):
        """tiled --export-map [OPTIONS] FORM SOURCE TARGET."""
        return subprocess.run([TILED, "--export-map", *options, form, source, target],
                              env=dict(self.environment, **environment), cwd=cwd,
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                              timeout=120)

    def export_in_window(self, project, form, source, target, edits=()):
        """Opens PROJECT (when given) in the editor's window and, once the
        editor has recorded it, hands SOURCE to that window the way a second
        start of the editor does; the window sets the map properties EDITS
        ((name, value) pairs) without saving and exports the map as "Export
        As" does. Gives the export's error text."""
        write(os.path.join(self.extensions, "driver.js"), WINDOW_DRIVER)
        write(os.path.join(self.extensions, "export-request.txt"),
              "".join(line + "\n" for line in
                      [source, form, target] + [part for edit in edits for part in edit]))
        settings = os.path.join(self.settings, "config", "mapeditor.org", "tiled.conf")
        done = os.path.join(self.extensions, "export-done.txt")

        def wait_for(what, ready):
            deadline = time.monotonic() + 60
            while not ready():
                self.assertIsNone(window.poll(), f"the editor ended before {what}")
                self.assertLess(time.monotonic(), deadline, f"the editor took 60 s for {what}")
                time.sleep(0.05)

        def project_recorded():
            if not os.path.exists(settings):
                return False
            with open(settings, encoding="utf-8", errors="replace") as file:
                return "LastSession=" in file.read()

        window = subprocess.Popen([TILED, project or source], env=self.environment,
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            if project:
                wait_for("opening the project", project_recorded)
                handed = subprocess.run([TILED, source], env=self.environment,
                                        stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                        text=True, timeout=60)
                self.assertEqual(handed.returncode, 0, handed.stdout)
            wait_for("the export", lambda: os.path.exists(done))
            # The driver commits the file whole, so it is complete once there.
            with open(done, encoding="utf-8") as file:
                return file.read()
        finally:
            window.terminate()
            try:
                window.wait(10)
            except subprocess.TimeoutExpired:
                window.kill()
                window.wait()

    def as_saved(self, source):
        """The map as the editor saves it, in the scratch directory."""
        saved = self.path("saved", os.path.basename(source))
        os.makedirs(os.path.dirname(saved), exist_ok=True)
        result = self.export("tmx", source, saved, cwd=SOURCE)
        self.assertEqual(result.returncode, 0, result.stderr)
        return saved

    def inspected(self, target):
        """wimbel-inspect's JSON of the map file TARGET."""
        result = subprocess.run([os.path.join(BIN, "wimbel-inspect"), "--json", target],
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        self.assertEqual(result.returncode, 0, result.stderr)
        return json.loads(result.stdout)

    def write_map(self, name, text):
        """The map TEXT as maps/NAME, with the image its tilesets name beside
        it."""
        source = self.path("maps", name)
        write(source, text)
        shutil.copy(os.path.join(SOURCE, "examples", "mapbake", "terrain.png"), self.path("maps"))
        return source

    def copy_layers_map(self, name):
        """The editor-made map layers-csv.tmx with its image, as maps/NAME."""
        fixtures = os.path.join(SOURCE, "tests", "mapbake", "fixtures", "editor")
        os.makedirs(self.path("maps"))
        shutil.copy(os.path.join(fixtures, "layers-csv.tmx"), self.path("maps", name))
        shutil.copy(os.path.join(fixtures, "terrain.png"), self.path("maps"))
        return self.path("maps", name)

    def assertOnly(self, folder, names):
        """The folder holds exactly these files: no hidden map is left."""
        self.assertEqual(sorted(os.listdir(folder)), sorted(names))

    def copy_map_with_its_files(self, folder):
        """examples/mapbake/castle.tmx with the tileset, image and templates it
        names, into FOLDER."""
        examples = os.path.join(SOURCE, "examples", "mapbake")
        os.makedirs(folder)
        for name in ("castle.tmx", "terrain.png"):
            shutil.copy(os.path.join(examples, name), folder)
        for name in ("tilesets", "templates"):
            shutil.copytree(os.path.join(examples, name), os.path.join(folder, name))
        return os.path.join(folder, "castle.tmx")


class Exports(EditorCase):
    def test_every_map_exports_as_mapbake_converts_the_saved_map(self):
        # The target lies in another folder than the map, so the hidden copy
        # only works if the editor rewrote every relative path for its place.
        # The map is named as given on the editor's command line, relative to
        # the source tree, and mapbake on it names it the same way.
        for source in MAPS:
            with self.subTest(source):
                folder = self.path("out", os.path.basename(source))
                os.makedirs(folder)
                target = os.path.join(folder, "map.wmap")
                result = self.export("wimbel", source, target, cwd=SOURCE)
                self.assertEqual(result.returncode, 0, result.stderr)
                saved = self.as_saved(source) if source in NOT_AS_SAVED else source
                expected = mapbake(saved, self.path("expected.wmap"), cwd=SOURCE)
                self.assertEqual(expected.returncode, 0, expected.stderr)
                self.assertEqual(read_bytes(target), read_bytes(self.path("expected.wmap")))
                # Each warning of mapbake on the map, in order, naming the map.
                self.assertEqual(editor_lines(result.stderr),
                                 warnings_of(mapbake(source, os.devnull, cwd=SOURCE).stderr))
                self.assertOnly(folder, ["map.wmap"])

    def test_turned_tiles_are_drawn_as_the_editor_draws_them(self):
        # Each layer of the editor's map drawn by the editor's own renderer,
        # cell by cell, equals the tiles of the baked image that mapbake
        # stores in those cells: the forms look exactly as the flipped tiles
        # do in the editor.
        source = os.path.join(SOURCE, "tests", "mapbake", "fixtures", "editor", "turned.tmx")
        target = self.path("turned.wmap")
        result = mapbake("--turned-tiles", source, target)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(warnings_of(result.stderr), [])
        _, _, baked = png_pixels(self.path("turned-turned-0.png"))
        stored = self.inspected(target)["layers"]
        environment = dict(os.environ, QT_QPA_PLATFORM="offscreen", HOME=self.scratch,
                           XDG_RUNTIME_DIR=self.scratch)
        for index, (layer, other) in enumerate([("walls", "roof"), ("roof", "walls")]):
            with self.subTest(layer):
                drawn = self.path(layer + ".png")
                subprocess.run([shutil.which("tmxrasterizer"), "--no-smoothing", "--hide-layer", other,
                                source, drawn], env=environment, check=True, capture_output=True)
                width, _, rendered = png_pixels(drawn)
                tiles = stored[index]["tiles"]
                self.assertGreater(max(tiles), 7, "no cell holds a form")
                for cell, tile in enumerate(tiles):
                    column, row = cell % (width // 16), cell // (width // 16)
                    for y in range(16):
                        shown = rendered[row * 16 + y][column * 64:column * 64 + 64]
                        if tile == 0 and not any(shown[3::4]):
                            continue  # an empty cell
                        cut = baked[tile // 4 * 16 + y][tile % 4 * 64:tile % 4 * 64 + 64]
                        self.assertEqual(shown, cut, f"cell {cell} (tile {tile}), pixel row {y}")

    def test_paths_with_spaces_and_letters_beyond_ascii(self):
        source = self.copy_map_with_its_files(self.path("Gärten und Höfe", "Schloß ø"))
        folder = self.path("Ausgabe für €")
        os.makedirs(folder)
        target = os.path.join(folder, "kärte 1.wmap")
        relative = os.path.relpath(source, self.scratch)
        result = self.export("wimbel", relative, target, cwd=self.scratch)
        self.assertEqual(result.returncode, 0, result.stderr)
        expected = mapbake(relative, self.path("expected.wmap"), cwd=self.scratch)
        self.assertEqual(expected.returncode, 0, expected.stderr)
        self.assertEqual(read_bytes(target), read_bytes(self.path("expected.wmap")))
        warnings = warnings_of(expected.stderr)
        self.assertTrue(warnings and all(w.startswith(relative + ": warning: ") for w in warnings))
        self.assertEqual(editor_lines(result.stderr), warnings)
        self.assertOnly(folder, ["kärte 1.wmap"])

    def test_an_export_from_the_window_converts_the_map_as_edited(self):
        source = self.copy_layers_map("layers-csv.tmx")
        saved = read_bytes(source)
        os.makedirs(self.path("out"))
        target = self.path("out", "layers.wmap")
        edits = [("title", "edited"), ("weather", "rain")]
        self.assertEqual(self.export_in_window(None, "wimbel", source, target, edits), "")
        properties = self.inspected(target)["properties"]
        self.assertEqual(properties[:2], [["title", "edited"], ["weather", "rain"]])
        # The export leaves the map file as it was saved.
        self.assertEqual(read_bytes(source), saved)
        self.assertOnly(self.path("out"), ["layers.wmap"])

    def test_split_format_exports_as_mapbake_splits(self):
        source = self.write_map("mixed.tmx", MIXED_MAP)
        # Beside the map, the export is mapbake's conversion of the saved map.
        result = self.export("wimbel-split", source, self.path("maps", "mixed.wmap"))
        self.assertEqual(result.returncode, 0, result.stderr)
        # Image paths are relative to the output's folder, so mapbake writes
        # the same bytes into the same folder.
        expected = mapbake("--split-mixed-layers", source, self.path("maps", "expected.wmap"))
        self.assertEqual(expected.returncode, 0, expected.stderr)
        self.assertEqual(read_bytes(self.path("maps", "mixed.wmap")),
                         read_bytes(self.path("maps", "expected.wmap")))
        os.remove(self.path("maps", "expected.wmap"))
        self.assertOnly(self.path("maps"), ["mixed.tmx", "mixed.wmap", "terrain.png"])

    def test_whole_format_exports_as_mapbake_with_details(self):
        source = self.write_map("whole.tmx", WHOLE_MAP)
        os.makedirs(self.path("out"))
        os.makedirs(self.path("expected"))
        result = self.export("wimbel-whole", source, self.path("out", "whole.wmap"))
        self.assertEqual(result.returncode, 0, result.stderr)
        # A tile object loses nothing with --details, so nothing warns.
        self.assertEqual(editor_lines(result.stderr), [])
        expected = mapbake("--split-mixed-layers", "--details", "--turned-tiles", source,
                           self.path("expected", "whole.wmap"))
        self.assertEqual(expected.returncode, 0, expected.stderr)
        # The flipped tile object's form is baked beside the map file, and
        # the extension leaves it there.
        for name in ("whole.wmap", "whole-turned-0.png"):
            self.assertEqual(read_bytes(self.path("out", name)), read_bytes(self.path("expected", name)))
        self.assertOnly(self.path("out"), ["whole.wmap", "whole-turned-0.png"])
        inspected = self.inspected(self.path("out", "whole.wmap"))
        self.assertEqual([(layer["width"], layer["height"]) for layer in inspected["layers"]],
                         [(3, 2), (0, 0), (0, 0)])
        objects = [dict(o["properties"]) for o in inspected["objects"]]
        self.assertEqual([o["SHAPE"] for o in objects],
                         ["rectangle", "ellipse", "point", "polygon", "text", "tile", "tile"])
        # The editor gives a tile object without a saved size its tile's;
        # the mirrored tile 2 shows its form, numbered after the layers'
        # only form (the first tile's, at the first id below the image).
        self.assertEqual((objects[5]["WIDTH"], objects[5]["HEIGHT"], objects[5]["TILE"]),
                         ("16", "16", "9"))
        self.assertNotIn("FLIP", objects[5])
        self.assertEqual(objects[0]["X"], "100.5")

    def test_split_export_elsewhere_names_images_as_the_editors_own_export(self):
        # The editor writes the map for mapbake into the target's folder, so
        # an image path comes out relative to the exported file, as the
        # editor's own JSON export writes it there.
        source = self.write_map("mixed.tmx", MIXED_MAP)
        os.makedirs(self.path("out"))
        result = self.export("wimbel-split", source, self.path("out", "mixed.wmap"))
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertOnly(self.path("out"), ["mixed.wmap"])
        exported = self.export("json", source, self.path("out", "mixed.json"),
                               options=["--embed-tilesets"])
        self.assertEqual(exported.returncode, 0, exported.stderr)
        with open(self.path("out", "mixed.json"), encoding="utf-8") as f:
            images = [tileset["image"] for tileset in json.load(f)["tilesets"]]
        layers = self.inspected(self.path("out", "mixed.wmap"))["layers"]
        stored = [value for layer in layers for key, value in layer["properties"]
                  if key == "IMAGE"]
        self.assertEqual(stored, images)
        self.assertEqual(images, ["../maps/terrain.png"] * 2)


class Failures(EditorCase):
    def test_a_refused_map_fails_the_export_with_mapbakes_message(self):
        source = self.write_map("refused.tmx", REFUSED_MAP)
        refusal = mapbake(source, self.path("never.wmap"))
        self.assertEqual(refusal.returncode, 255)
        earlier_map = os.path.join(SOURCE, "tests", "mapbake", "fixtures", "editor",
                                   "layers-csv.tmx")
        # (case, whether the target holds an earlier map file)
        for case, earlier in [("no earlier output", False), ("an earlier map file", True)]:
            with self.subTest(case):
                folder = self.path("out-" + case.replace(" ", "-"))
                os.makedirs(folder)
                target = os.path.join(folder, "refused.wmap")
                if earlier:
                    converted = mapbake(earlier_map, target)
                    self.assertEqual(converted.returncode, 0, converted.stderr)
                    before = read_bytes(target)
                result = self.export("wimbel", source, target)
                self.assertNotEqual(result.returncode, 0)
                self.assertEqual(editor_lines(result.stderr), refusal.stderr.splitlines())
                if earlier:
                    self.assertEqual(read_bytes(target), before)
                    self.assertOnly(folder, ["refused.wmap"])
                else:
                    self.assertOnly(folder, [])

    def test_an_export_that_cannot_run_mapbake_fails_naming_why(self):
        empty = self.path("no-programs")
        os.makedirs(empty)
        missing = self.path("not here", "mapbake")
        # (case, environment, target below the case's folder, message)
        cases = [
            ("WIMBEL_MAPBAKE names nothing", {"WIMBEL_MAPBAKE": missing}, "harbor.wmap",
             f'cannot run mapbake: WIMBEL_MAPBAKE names "{missing}", which is not a program '
             "that can be started"),
            ("not on PATH", {"PATH": empty}, "harbor.wmap",
             f"cannot run mapbake: it is not on PATH ({empty}); install it, or name the "
             "program in WIMBEL_MAPBAKE"),
            ("no folder for the target", {}, "missing/harbor.wmap",
             "cannot write the map for mapbake beside {target}: Could not open file for "
             "writing."),
        ]
        source = os.path.join(SOURCE, "examples", "mapbake", "harbor.tmx")
        for case, environment, below, message in cases:
            with self.subTest(case):
                folder = self.path("out-" + case.replace(" ", "-"))
                os.makedirs(folder)
                target = os.path.join(folder, below)
                result = self.export("wimbel", source, target, **environment)
                self.assertNotEqual(result.returncode, 0)
                self.assertEqual(editor_lines(result.stderr), [message.format(target=target)])
                self.assertOnly(folder, [])


class Arguments(EditorCase):
    """What the extension hands to mapbake, seen through a stand-in that
    records its arguments."""

    def setUp(self):
        super().setUp()
        self.recorder = self.path("recorder", "mapbake")
        write(self.recorder, RECORDER)
        os.chmod(self.recorder, 0o755)
        self.environment["WIMBEL_MAPBAKE"] = self.recorder
        self.source = self.copy_layers_map("layers.tmx")
        self.folder = self.path("out")
        os.makedirs(self.folder)
        self.target = os.path.join(self.folder, "layers.wmap")

    def recorded(self):
        """The options before "--", the hidden map, whether it existed while
        mapbake ran, and the target."""
        with open(os.path.join(os.path.dirname(self.recorder), "arguments.txt"),
                  encoding="utf-8") as file:
            lines = file.read().splitlines()
        self.assertEqual(len(lines) - lines.index("--"), 4, lines)
        return lines[:lines.index("--")], lines[-3], lines[-1], lines[-2]

    def check_hidden_map(self, hidden, existed):
        self.assertEqual(existed, "exists")
        self.assertEqual(os.path.dirname(hidden), self.folder)
        name = os.path.basename(hidden)
        self.assertTrue(name.startswith(".") and name.endswith(".tmx"), name)
        self.assertOnly(self.folder, [])

    def test_each_format_passes_its_options(self):
        # (format, options before "--")
        for form, options in [("wimbel", []), ("wimbel-split", ["--split-mixed-layers"]),
                              ("wimbel-whole", ["--split-mixed-layers", "--details", "--turned-tiles"])]:
            with self.subTest(form):
                result = self.export(form, self.source, self.target)
                self.assertEqual(result.returncode, 0, result.stderr)
                recorded, hidden, existed, target = self.recorded()
                self.assertEqual((recorded, target), (options, self.target))
                self.check_hidden_map(hidden, existed)
                # The warning names the map, and the count of refs is left out.
                self.assertEqual(editor_lines(result.stderr),
                                 [self.source + ": warning: recorded"])

    def test_the_project_open_in_the_window_is_passed(self):
        # The editor writes the project's path into its settings, the
        # letters beyond ASCII escaped (and a hex digit after one), the
        # whole quoted when it holds a comma.
        project = self.path("spiel öa €1, zwei", "world.tiled-project")
        write(project, '{"folders": ["."], "propertyTypes": []}\n')
        self.assertEqual(self.export_in_window(project, "wimbel", self.source, self.target), "")
        recorded, hidden, existed, target = self.recorded()
        self.assertEqual((recorded, target), (["--project", project], self.target))
        self.check_hidden_map(hidden, existed)
        # On the command line no project is open, whatever the window had.
        result = self.export("wimbel", self.source, self.target)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(self.recorded()[0], [])

    def test_an_export_in_a_project_converts_as_mapbake_with_the_project(self):
        del self.environment["WIMBEL_MAPBAKE"]
        project = self.path("game", "world.tiled-project")
        write(project, '{"folders": ["."], "propertyTypes": []}\n')
        self.assertEqual(self.export_in_window(project, "wimbel", self.source, self.target), "")
        expected = mapbake("--project", project, self.source, self.path("expected.wmap"))
        self.assertEqual(expected.returncode, 0, expected.stderr)
        self.assertEqual(read_bytes(self.target), read_bytes(self.path("expected.wmap")))


if __name__ == "__main__":
    if TILED is None:
        print("the Tiled editor (tiled) is not installed; the editor tests are skipped")
        sys.exit(SKIPPED)
    unittest.main()
