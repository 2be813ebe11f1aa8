#!/usr/bin/env python3
"""The tools in real builds: make and ninja read the dependency files the
writers leave, and a game project uses the installed CMake package with the
Ninja and Makefile generators. Each test touches one input and checks that
exactly the outputs that read it are rebuilt.

CTest passes the build and source directories in WIMBEL_* environment
variables (tests/build/CMakeLists.txt)."""
import os
import shutil
import subprocess
import sys
import tempfile
import textwrap
import time
import unittest

BUILD = os.environ.get("WIMBEL_BUILD", "build")
SOURCE = os.environ.get("WIMBEL_SOURCE", ".")
BIN = os.path.join(BUILD, "bin")
PNG = os.path.join(SOURCE, "examples", "mapbake", "terrain.png")


def run(command, **options):
    result = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                            text=True, **options)
    if result.returncode != 0:
        raise AssertionError(f"{command} failed with {result.returncode}:\n{result.stdout}")
    return result.stdout


def write(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as file:
        file.write(text)


def stamps(root, outputs):
    return {name: os.stat(os.path.join(root, name)).st_mtime_ns for name in outputs}


def touch(path):
    # A later time stamp than any output written so far, whatever the file
    # system's time resolution.
    time.sleep(0.02)
    os.utime(path)


class RebuildCase(unittest.TestCase):
    """Builds, then for each (input, outputs) touches the input and checks
    that the next build rewrites exactly those outputs."""

    def check_rebuilds(self, root, build, outputs, cases):
        build()
        before = stamps(root, outputs)
        build()
        self.assertEqual(stamps(root, outputs), before, "a second build rewrote outputs")
        for touched, expected in cases:
            with self.subTest(touched=touched):
                touch(os.path.join(root, touched))
                build()
                after = stamps(root, outputs)
                rebuilt = sorted(name for name in outputs if after[name] != before[name])
                self.assertEqual(rebuilt, sorted(expected))
                before = after


class DependencyFiles(RebuildCase):
    """make and ninja with rules written by hand, one per writer."""

    OUTPUTS = ["out/inline.wmap", "out/level.wmap", "out/s.table", "out/f.pak", "out/hero.spr"]
    # (input touched, outputs that read it); the last one is read by none.
    CASES = [
        ("maps/level.tmx", ["out/level.wmap"]),
        ("maps/tilesets/ground.tsx", ["out/level.wmap"]),
        ("maps/tilesets/ground.png", ["out/level.wmap"]),
        ("maps/inline.tmx", ["out/inline.wmap"]),
        ("sections/items", ["out/s.table"]),
        ("files/one", ["out/f.pak"]),
        ("hero.txt", ["out/hero.spr"]),
        ("maps/unused.png", []),
    ]

    def setUp(self):
        self.scratch = tempfile.TemporaryDirectory()
        root = self.root = self.scratch.name
        os.makedirs(os.path.join(root, "maps", "tilesets"))
        shutil.copyfile(PNG, os.path.join(root, "maps", "tilesets", "ground.png"))
        shutil.copyfile(PNG, os.path.join(root, "maps", "unused.png"))
        # The tileset gives no image size, so mapbake reads the image's header.
        write(os.path.join(root, "maps", "tilesets", "ground.tsx"), textwrap.dedent("""\
            <?xml version="1.0" encoding="UTF-8"?>
            <tileset name="ground" tilewidth="16" tileheight="16" tilecount="8" columns="4">
             <image source="ground.png"/>
            </tileset>
            """))
        layer = '<layer name="g" width="2" height="1"><data encoding="csv">1,2</data></layer>'
        write(os.path.join(root, "maps", "level.tmx"), textwrap.dedent(f"""\
            <?xml version="1.0" encoding="UTF-8"?>
            <map orientation="orthogonal" tilewidth="16" tileheight="16">
             <tileset firstgid="1" source="tilesets/ground.tsx"/>
             {layer}
            </map>
            """))
        write(os.path.join(root, "maps", "inline.tmx"), textwrap.dedent(f"""\
            <?xml version="1.0" encoding="UTF-8"?>
            <map orientation="orthogonal" tilewidth="16" tileheight="16">
             <tileset firstgid="1" name="t" tilewidth="16" tileheight="16" tilecount="8" columns="4">
              <image source="../unused.png" width="64" height="32"/>
             </tileset>
             {layer}
            </map>
            """))
        write(os.path.join(root, "sections", "items"), "sword\t12\n")
        write(os.path.join(root, "sections", "names"), "a\tb\n")
        write(os.path.join(root, "files", "one"), "1")
        write(os.path.join(root, "files", "two"), "2")
        write(os.path.join(root, "hero.txt"), "hero.png 32 32\nD\nT 0 100\nE\n")
        os.makedirs(os.path.join(root, "out"))

    def tearDown(self):
        self.scratch.cleanup()

    def test_make_rebuilds_exactly_what_read_the_touched_file(self):
        bin_dir = os.path.abspath(BIN)
        write(os.path.join(self.root, "Makefile"), textwrap.dedent(f"""\
            BIN := {bin_dir}
            all: {" ".join(self.OUTPUTS)}
            out/%.wmap: maps/%.tmx
            \t$(BIN)/mapbake --depfile $@.d $< $@
            out/s.table: sections
            \t$(BIN)/kvpack --depfile $@.d $< $@
            out/f.pak: files
            \t$(BIN)/dirpack --depfile $@.d $< $@
            out/hero.spr: hero.txt
            \t$(BIN)/spritebuild --depfile $@.d $< $@
            -include $(wildcard out/*.d)
            """))
        self.check_rebuilds(self.root, lambda: run(["make", "-s", "-C", self.root]),
                            self.OUTPUTS, self.CASES)

    def test_ninja_rebuilds_exactly_what_read_the_touched_file(self):
        bin_dir = os.path.abspath(BIN)
        rules = "".join(textwrap.dedent(f"""\
            rule {tool}
              command = {bin_dir}/{tool} --depfile $out.d $in $out
              depfile = $out.d
              deps = gcc
            """) for tool in ("mapbake", "kvpack", "dirpack", "spritebuild"))
        builds = textwrap.dedent("""\
            build out/inline.wmap: mapbake maps/inline.tmx
            build out/level.wmap: mapbake maps/level.tmx
            build out/s.table: kvpack sections
            build out/f.pak: dirpack files
            build out/hero.spr: spritebuild hero.txt
            """)
        write(os.path.join(self.root, "build.ninja"), rules + builds)
        self.check_rebuilds(self.root, lambda: run(["ninja", "-C", self.root]),
                            self.OUTPUTS, self.CASES)

    def test_adding_a_file_to_a_packed_directory_rebuilds_its_package(self):
        write(os.path.join(self.root, "Makefile"), textwrap.dedent(f"""\
            out/f.pak: files
            \t{os.path.abspath(BIN)}/dirpack --depfile $@.d $< $@
            -include out/f.pak.d
            """))
        build = lambda: run(["make", "-s", "-C", self.root])
        build()
        before = stamps(self.root, ["out/f.pak"])
        time.sleep(0.02)
        write(os.path.join(self.root, "files", "three"), "3")
        build()
        self.assertNotEqual(stamps(self.root, ["out/f.pak"]), before)


class GamePackage(RebuildCase):
    """examples/game against an installed tree, with Ninja and with make."""

    OUTPUTS = ["assets/village.wmap", "assets/harbor.wmap", "assets/castle.wmap",
               "assets/sections.table", "assets/assets.pak", "assets/hero.spr",
               "assets/trimmed/hero.spr", "assets/trimmed/hero.png"]

    @classmethod
    def setUpClass(cls):
        cls.scratch = tempfile.TemporaryDirectory()
        cls.prefix = os.path.join(cls.scratch.name, "prefix")
        run(["cmake", "--install", BUILD, "--prefix", cls.prefix])

    @classmethod
    def tearDownClass(cls):
        cls.scratch.cleanup()

    def build_game(self, generator):
        work = tempfile.mkdtemp(dir=self.scratch.name)
        # A copy of the examples, so the test can touch them.
        examples = os.path.join(work, "examples")
        shutil.copytree(os.path.join(SOURCE, "examples"), examples)
        game = os.path.join(work, "game")
        run(["cmake", "-S", os.path.join(examples, "game"), "-B", game, "-G", generator,
             f"-DCMAKE_PREFIX_PATH={self.prefix}"])
        cases = [
            # harbor.tmx and castle.tmx use the external tileset; village.tmx
            # holds its own.
            (os.path.join(examples, "mapbake", "tilesets", "terrain.tsx"),
             ["assets/harbor.wmap", "assets/castle.wmap"]),
            (os.path.join(examples, "kvpack", "sections", "items.txt"), ["assets/sections.table"]),
            (os.path.join(examples, "dirpack", "assets", "intro.txt"), ["assets/assets.pak"]),
            (os.path.join(examples, "spritebuild", "hero.txt"), ["assets/hero.spr"]),
            # The sheet image is read, and the grid sheet written with the
            # sprite file.
            (os.path.join(examples, "spritebuild", "hero-trimmed.png"),
             ["assets/trimmed/hero.spr", "assets/trimmed/hero.png"]),
            (os.path.join(examples, "mapbake", "village.tmx"), ["assets/village.wmap"]),
        ]
        self.check_rebuilds(game, lambda: run(["cmake", "--build", game]), self.OUTPUTS, cases)
        # Every output is well formed (wimbel-inspect exits 0).
        run([os.path.join(self.prefix, "bin", "wimbel-inspect")] +
            [os.path.join(game, name) for name in self.OUTPUTS if not name.endswith(".png")])

    def test_ninja(self):
        self.build_game("Ninja")

    def test_turned_tiles_images_are_byproducts_rebuilt_with_their_map(self):
        for generator in ("Ninja", "Unix Makefiles"):
            with self.subTest(generator=generator):
                work = tempfile.mkdtemp(dir=self.scratch.name)
                source = os.path.join(work, "source")
                os.makedirs(source)
                shutil.copyfile(PNG, os.path.join(source, "ground.png"))
                # Tile 1 mirrored left to right.
                write(os.path.join(source, "level.tmx"), textwrap.dedent("""\
                    <?xml version="1.0" encoding="UTF-8"?>
                    <map orientation="orthogonal" tilewidth="16" tileheight="16">
                     <tileset firstgid="1" name="ground" tilewidth="16" tileheight="16">
                      <image source="ground.png"/>
                     </tileset>
                     <layer name="g" width="2" height="1"><data encoding="csv">2147483649,2</data></layer>
                    </map>
                    """))
                write(os.path.join(source, "CMakeLists.txt"), textwrap.dedent("""\
                    cmake_minimum_required(VERSION 3.20)
                    project(turned NONE)
                    find_package(wimbel 0.1 REQUIRED)
                    wimbel_add_map(${CMAKE_BINARY_DIR}/out/level.wmap level.tmx TURNED_TILES 0)
                    add_custom_target(assets ALL DEPENDS ${CMAKE_BINARY_DIR}/out/level.wmap)
                    """))
                game = os.path.join(work, "build")
                run(["cmake", "-S", source, "-B", game, "-G", generator, f"-DCMAKE_PREFIX_PATH={self.prefix}"])
                outputs = ["out/level.wmap", "out/level-turned-0.png"]
                self.check_rebuilds(game, lambda: run(["cmake", "--build", game]), outputs,
                                    [(os.path.join(source, "ground.png"), outputs),
                                     (os.path.join(source, "level.tmx"), outputs)])
                run(["cmake", "--build", game, "--target", "clean"])
                self.assertFalse(os.path.exists(os.path.join(game, "out", "level-turned-0.png")))

    def test_make(self):
        self.build_game("Unix Makefiles")


if __name__ == "__main__":
    unittest.main()
