#!/usr/bin/env python3
"""What `cmake --install` and CPack deliver: the installed tree, the manual
pages and the Debian package.

CTest passes the build and source directories and the install layout in
WIMBEL_* environment variables (tests/install/CMakeLists.txt)."""
import gzip
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

BUILD = os.environ.get("WIMBEL_BUILD", "build")
SOURCE = os.environ.get("WIMBEL_SOURCE", ".")
VERSION = os.environ.get("WIMBEL_VERSION", "")
BINDIR = os.environ.get("WIMBEL_BINDIR", "bin")
LIBDIR = os.environ.get("WIMBEL_LIBDIR", "lib")
INCLUDEDIR = os.environ.get("WIMBEL_INCLUDEDIR", "include")
MANDIR = os.environ.get("WIMBEL_MANDIR", "share/man")
DATADIR = os.environ.get("WIMBEL_DATADIR", "share")
CC = os.environ.get("WIMBEL_CC", "cc")
SANITIZE = os.environ.get("WIMBEL_SANITIZE", "0") == "1"

PROGRAMS = ["mapbake", "kvpack", "dirpack", "spritebuild", "posebox", "wimbel-inspect"]
# The Tiled editor extension, as data for users to copy into the editor.
EXTENSION = os.path.join(DATADIR, "wimbel", "tiled", "wimbel.js")

# The messages of the options every program shares.
OPTION_MESSAGES = [
    "Unknown option %s",
    "Option %s needs a value",
]

# Every message each program prints, as its source writes it (printf
# conversions stand for the variable parts), and the source files that hold
# it. Each must appear in that program's manual page, and each must still be
# in the source, so that neither can change without the other.
MESSAGES = {
    "mapbake": (["mapbake", "common"], [
        "%i refs",
        "wimbel-mapbake v.0.1b - TMX to map file converter, (c) the wimbel developers 2013"
        "Usage: %s <TMX file> [Output WMAP]",
        "Unable to open %s",
        "TMX %s is invalid (empty)",
        "%s is not a TMX",
        "base64Decode(): Unable to malloc(%zu)",
        "%s: %s has no \"%s\" attribute",
        "%s: the map has no \"%s\" attribute",
        "%s: %s has a tile size of 0",
        "%s: %s has an image of %lld x %lld pixels with %d x %d tiles, which does not give a tile count",
        "%s: %s has %lld tiles, more than the %lld a tileset may have",
        "%s: %s cannot be opened: %s",
        "%s: %s is not a regular file",
        "%s: %s is not XML: %s",
        "the file is empty",
        "%s: %s has no tileset element",
        "%s: %s has an empty \"source\" attribute",
        "%s: %s has an image whose \"width\" or \"height\" is missing, with no \"source\" to read the size from",
        "%s: %s has an image whose \"width\" or \"height\" is missing, and its file \"%s\" cannot be opened: %s",
        "%s: %s has an image whose \"width\" or \"height\" is missing, and its file \"%s\" is not a regular file",
        "%s: %s has an image whose \"width\" or \"height\" is missing, and its file \"%s\" is not a PNG image",
        "%s: %s has a chunk without a \"%s\" attribute",
        "%s: %s lies outside the 32-bit range of columns and rows",
        "%s: %s overlaps another chunk of the layer at column %lld, row %lld",
        "%s: %s makes the map's chunks cover %lld x %lld tiles, which does not fit a map file",
        "%s: not converted: --strict makes the %zu warnings above errors",
        "%s: not converted: --strict makes the warning above an error",
        "%s: %s has a size of %d x %d tiles, which does not fit a map file",
        "%s: not enough memory to compress the layer before %s",
        "%s: not enough memory to read the map",
        "%s: %s has no data element",
        "%s: %s has %s data that does not inflate",
        "%s: %s has the data encoding \"%s\"; use base64 or csv",
        "%s: %s: Unsupported layer format! Use zlib compressed Base64",
        "%s: %s has csv data with %s compression; csv data cannot be compressed",
        "%s: %s has tile elements with %s compression; tile elements cannot be compressed",
        "%s: %s has data for fewer than its %d x %d tiles",
        "%s: %s has a csv value above 4294967295",
        "%s: %s has a tile gid above 4294967295",
        "%s: %s has the tile %u, which belongs to no tileset before the layer",
        "%s: %s has no layer before it to fold into",
        "%s: %s has fewer tiles than the layer before it (%zu < %zu)",
        "%s: %s uses %zu tilesets; stored as %zu layers of %d x %d tiles, it would hold more "
        "tiles than a layer may",
        # Warnings, printed after "<file>: warning: ".
        "%s mixes tiles of %s; a map file binds a layer to one tileset, so it is "
        "stored without one and its tiles lose their properties; in the editor, give each "
        "tileset's tiles a layer of their own (or convert with --split-mixed-layers)",
        "%s uses %zu tilesets; stored as %zu layers, one per tileset",
        "%s uses %s, a collection of images with a tile count of %d; the properties of %zu "
        "%s with a higher id are not carried (the first is tile %d)",
        "%s: %zu tiles are flipped or rotated; a map file cannot hold that, so they "
        "are stored unflipped (the first at column %d, row %d)",
        "%s: 1 tile is flipped or rotated; a map file cannot hold that, so it is "
        "stored unflipped (at column %d, row %d)",
        # With --turned-tiles, ending in the reason a form cannot be baked.
        "%s: %zu tiles are flipped or rotated; a map file cannot hold that, so they "
        "are stored unflipped (the first at column %d, row %d): %s",
        "%s: 1 tile is flipped or rotated; a map file cannot hold that, so it is "
        "stored unflipped (at column %d, row %d): %s",
        "its tiles are not square",
        "a hexagonal map turns it by 60 or 120 degrees, which no tile of the grid can show",
        "the tile lies outside its tileset's image",
        "only PNG images can be turned",
        "its image \"%s\" cannot be read: %s",
        "its tileset's image names no file",
        "the layer has no tileset",
        "the image of its tileset's turned forms would be too large",
        "%s: not enough memory to make the image %s",
        "group \"%s\" has %zu %s, which a map file cannot carry since it has no "
        "groups; in the editor, set the group's properties on its layers instead",
        "%zu objects are tile objects (the first is object \"%s\"); a map file has no "
        "place for an object's tile, so only their position, name, type and properties are "
        "stored; in the editor, put the tiles on a tile layer",
        "1 object is a tile object (object \"%s\"); a map file has no place for an "
        "object's tile, so only its position, name, type and properties are stored; in the "
        "editor, put the tile on a tile layer",
        "the map is infinite; stored as the %lld x %lld tiles from column %lld, row %lld "
        "that its chunks cover",
        "%s: %s has no template element with an object element inside",
        "%s: object \"%s\" has an empty \"template\" attribute",
        "%s: object \"%s\" stands on a map with a tile size of 0",
        "%s: property \"%s\" holds classes nested more than %d deep",
        "%s: %s has a \"%s\" of \"%s\", which is not a number",
        "%s: %s has an \"id\" of \"%s\", which is not a whole number",
        "%s: %s has a \"gid\" of \"%s\", which is not a tile",
        "%s: %s is a %s with no points",
        "%s: %s has a point list with a broken pair \"%s\"",
        "%s: %s has a text element with markup inside",
        "%s: %s shows the tile %u, which no tileset before it holds",
        "%s: %s shows a tile of its template's tileset \"%s\", which the map does not use",
        "%s: %s shows the tile %u of its template, which belongs to no tileset of the template",
        "%s: %s has a %s of \"%s\", which is not a colour",
        "%s: %s has a negative margin or spacing",
        "%s: the project cannot be opened: %s",
        "%s: the project is not a regular file",
        "%s: the project is not JSON: %s",
        "%s: the project holds no custom types in the editor's form: %s",
        "it has no \"propertyTypes\" list",
        "custom type %zu has no \"name\" or \"type\"",
        "class \"%s\" has members that are not a list of members with a \"name\" and a \"type\"",
        "class \"%s\" contains itself",
        "class \"%s\" holds classes nested more than %d deep",
        "its classes hold more than %zu members with those of their nested classes",
        "%s: the map has more properties, objects or layers than a map file can hold",
        "%s: not enough memory to compress the map",
        "Unable to write %s",
        "%s exists and is not %s; it is left alone (remove it first if it is yours)",
        "Output %s is the input %s",
    ]),
    "kvpack": (["kvpack", "common"], [
        "Usage: %s <source directory> <output filename>",
        "Error: Unable to open target %s (wb+)",
        "Wrote section %s",
        "Unable to open section %s",
        "Unable to compile section %s: it holds a byte 0x00 or 0x01",
        "Unable to compile section %s: not enough memory",
        "Unable to compile section %s: its name is longer than the %zu bytes a section name may have",
        "%s exists and is not %s; it is left alone (remove it first if it is yours)",
        "Unable to compile section %s: a block would be 2 GiB or more",
        "Unable to open directory %s",
        "No usable data, found, aborting...",
        "Unable to write %s",
        "deflateInit() failed",
        "Malloc(%lld) failed",
        "deflate() failed",
    ]),
    "dirpack": (["dirpack", "common"], [
        "Usage: %s <source directory> <output filename>",
        "Error: Unable to open target %s (wb+)",
        "Unable to open directory %s",
        "No usable data, found, aborting...",
        "Path %s/%s is too long",
        "Unable to open section %s",
        "File %s is too large (2 GiB or more)",
        "Archive %s would be too large (2 GiB or more)",
        "File %s changed while packing",
        "Unable to read %s",
        "Unable to write %s",
        "%s exists and is not %s; it is left alone (remove it first if it is yours)",
    ]),
    "spritebuild": (["spritebuild", "common"], [
        "Usage: %s <input> <output>",
        "Unable to open %s",
        "Output %s is the input %s",
        "%s:%u: name longer than %d characters",
        "%s:%u: more than %d frames in a direction",
        "%s:%u: more than %d directions",
        "%s:%u: integer outside -2147483648 to 2147483647",
        "%s: no frame is defined; is this a sprite description?",
        "%s exists and is not %s; it is left alone (remove it first if it is yours)",
        "Unable to read %s",
        "Unable to write %s",
        # Aseprite sheet data, Tiled tilesets, and the sheet name of both.
        "%s: %s is missing or not %s; export the sheet again with \"JSON Data\" in Aseprite",
        "%s: frame %zu is rotated; export the sheet without \"Rotate\" in Aseprite; or convert with --sheet FILE.png to lay the frames out on a grid",
        "%s: frame %zu is trimmed; export the sheet without \"Trim\" in Aseprite; or convert with --sheet FILE.png to lay the frames out on a grid",
        "%s: frame %zu has a duration of %s ms, outside 1 to %lld; set its duration in Aseprite",
        "%s: a frame name stands twice in \"frames\"; export the sheet again with \"JSON Data\" in Aseprite",
        "%s: the sheet data hold no frame; export at least one frame in Aseprite",
        "%s: frame %zu is %lldx%lld, not %lldx%lld as the first frame; export the sheet without \"Trim\" and in a layout other than \"Packed\" in Aseprite; or convert with --sheet FILE.png to lay the frames out on a grid",
        "%s: frame %zu at %lld,%lld is not a cell of the %lldx%lld grid on the %lldx%lld sheet; export it without padding and in a layout other than \"Packed\" in Aseprite; or convert with --sheet FILE.png to lay the frames out on a grid",
        "%s: tag \"%s\" runs from frame %lld to %lld, which is no range of the sheet's frames 0 to %zu; set the tag's frames again in Aseprite",
        "%s: tag \"%s\" has the direction \"%s\", not forward, reverse, pingpong or pingpong_reverse; choose one of those in Aseprite",
        "%s: tag \"%s\" plays %lld frames, more than the %d of a direction; make it a tag of at most %d frames in Aseprite",
        "%s: %zu frame tags, more than the %d directions of a sprite; export at most %d tags in Aseprite",
        "%s: malformed JSON at line %zu, column %zu; export the sheet again with \"JSON Data\" in Aseprite",
        "%s: JSON without \"frames\" and \"meta\" is no Aseprite sheet data; export the sheet with \"JSON Data\" in Aseprite",
        "%s: %s is missing or not %s; save the tileset again in Tiled",
        "%s: the tileset has a %s of \"%s\" pixels, but a sprite's cells lie edge to edge; set it to 0 in the tileset's properties in Tiled; or convert with --sheet FILE.png to lay the frames out on a grid",
        "%s: the tileset has no image of its own; base it on one tileset image in Tiled; or convert with --sheet FILE.png to lay the frames out on a grid",
        "%s: tile %lld has the \"direction\" \"%s\" (type \"%s\"), which is no int from 0 to %d; make it an int property from 0 to %d in Tiled",
        "%s: tile %lld plays %zu frames, more than the %d of a direction; shorten its animation in Tiled's Tile Animation Editor",
        "%s: frame %zu of tile %lld shows the tile \"%s\", which is not on the tileset's image (tiles 0 to %lld); choose another in Tiled's Tile Animation Editor",
        "%s: frame %zu of tile %lld has a duration of \"%s\" ms, outside 1 to %lld; set it in Tiled's Tile Animation Editor",
        "%s: no tile has an animation; animate a tile in Tiled's Tile Animation Editor",
        "%s: %zu tiles have an animation, more than the %d directions of a sprite; remove animations in Tiled",
        "%s: tiles %lld and %lld both claim direction %lld; give each its own \"direction\" in Tiled",
        "%s: XML whose root is not \"tileset\" is no Tiled tileset; export the tileset as a .tsx file in Tiled",
        "%s: the image \"%s\" gives no sheet name; give the image a file name",
        "%s: the sheet name \"%s\" is %zu bytes long, more than %d; give the image a shorter file name",
        "%s: malformed XML (%s); save the tileset again in Tiled",
        # --sheet: the images read and the grid sheet written.
        "%s: --sheet needs Aseprite sheet data or a Tiled tileset",
        "%s: the sheet image %s cannot be read: %s",
        "%s: frame %zu holds %lldx%lld pixels at %lld,%lld, which do not fit in its \"frame\" %lldx%lld and its \"sourceSize\" %lldx%lld; export the sheet again with \"JSON Data\" in Aseprite",
        "%s: frame %zu at %lld,%lld (%lldx%lld) lies outside the %ux%u image %s; export the sheet again with \"JSON Data\" in Aseprite",
        "%s: frame %zu of tile %lld shows the tile \"%s\", which has no image in the collection; choose another in Tiled's Tile Animation Editor",
        "%s: the image %s has the \"trans\" colour \"%s\", which is no RRGGBB colour; choose the transparent colour again in Tiled",
        "%s: tile %lld is not on the %ux%u image %s, which holds %lld tiles; save the tileset again in Tiled",
        "%s: a grid of %zu cells of %lldx%lld pixels is too large for one sheet image",
        "--sheet %s is the output %s too; give the sheet a file of its own",
    ]),
    # The viewer's own three messages and the diagnostics of the library it
    # runs on, which reach the user through it.
    "posebox": (["posebox", "libwimbel", "common"], [
        "Usage: %s <sprite> <direction>",
        "posebox: direction \"%s\" is not a number from 0 to 31",
        "libWimbel failed to init",
        "Unable to open sprite %s",
        "libwimbel: no display (set SDL_VIDEODRIVER=offscreen or dummy to run without one)",
        "libwimbel: no display: %s",
        "libwimbel: cannot open a window: %s",
        "libwimbel: no renderer: %s",
        "libwimbel: already started",
        "libwimbel: %s: cannot open: %s",
        "libwimbel: %s: not a regular file",
        "libwimbel: %s: cannot read",
        "libwimbel: %s: not a sprite file: %d bytes, a sprite file has %d",
        "libwimbel: %s: not a sprite file: wrong magic",
        "libwimbel: %s: the sheet name is not terminated",
        "libwimbel: %s: the sheet name is empty",
        "libwimbel: %s: cell size %dx%d is not positive",
        "libwimbel: %s: direction %d is outside 0 to %d",
        "libwimbel: %s: direction %d has no frames",
        "libwimbel: %s: direction %d has %d frames, at most %d fit",
        "libwimbel: %s: frame %d of direction %d has display time %d ms",
        "libwimbel: %s: cannot load the sheet %s: %s",
        "libwimbel: %s: %s: the sheet (%dx%d) is smaller than one cell (%dx%d)",
        "libwimbel: %s: %s: frame %d of direction %d shows cell %d, the sheet has %d",
        "libwimbel: %s: cannot make a texture of %s: %s",
        "libwimbel: %s: scale %d does not fit",
        "libwimbel: %s: out of memory",
        "libwimbel: cannot read the window size: %s",
        "libwimbel: w_sprite_free: not a loaded sprite",
    ]),
    "wimbel-inspect": (["fileviews", "formats", "common"], [
        "Usage: %s [--json] FILE... | %s --extract DIR ARCHIVE",
        "%s: offset %llu: %s",
        "more faults like the ones above",
        "%s: cannot open: %s",
        "%s: not a regular file",
        "%s: too large to hold in memory (%llu bytes)",
        "%s: read failed: %s",
        "%s: unknown format: no map, table, archive or sprite file magic at offset 0",
        "%s: not enough memory to decode it",
        "%s: cannot write to standard output",
        "%s: not an archive (no archive magic at offset 0); nothing extracted",
        "%s: not a well-formed archive; nothing extracted",
        "%s: entry %zu: the path \"%s\" %s, so it would leave %s; nothing extracted",
        "holds a \"..\" component",
        "ends in no file name",
        "%s: entry %zu: the path \"%s\" lands where an earlier entry's file or directory does; nothing extracted",
        "%s: leading \"/\" removed from the paths of the entries, which land under %s",
        "%s: %s: a directory on the way is a symbolic link or not a directory",
        "%s: %s is a symbolic link, which is not followed",
        "%s: %s is already there and is not a regular file",
        "%s: cannot make the directories of %s: %s",
        "%s: cannot create %s: %s",
        "%s: cannot write %s: %s",
        "%s: cannot make the directory: %s",
        "%s: cannot open the directory: %s",
    ]),
}
for _folders, _messages in MESSAGES.values():
    _messages.extend(OPTION_MESSAGES)
# The writers' --depfile.
for _program in ("mapbake", "kvpack", "dirpack", "spritebuild"):
    MESSAGES[_program][1].append("%s: cannot name \"%s\" in a dependency file: it holds a line break")
# The --jobs of the two writers that compress on several threads.
for _program in ("mapbake", "kvpack"):
    MESSAGES[_program][1].append("Option %s takes a whole number from %u to %u, not \"%s\"")

LIBRARY_PREFIX = "libwimbel: "
CONVERSION = re.compile(r"%[-+ #0]*\d*(?:\.\d+)?(?:hh|h|ll|l|z|j|t)?[diouxXsc]")


def run(command, **options):
    options.setdefault("stdout", subprocess.PIPE)
    options.setdefault("stderr", subprocess.PIPE)
    return subprocess.run(command, text=True, **options)


def install_into(prefix):
    result = run(["cmake", "--install", BUILD, "--prefix", prefix])
    if result.returncode != 0:
        raise AssertionError("cmake --install failed:\n" + result.stdout + result.stderr)


def string_literals(path):
    """The C/C++ string literals of a source file, adjacent literals joined
    as the compiler joins them, escapes decoded."""
    text = open(path, encoding="utf-8").read()
    literals = []
    current = None  # bytes of the literal being joined, None between literals
    i = 0
    while i < len(text):
        c = text[i]
        if text.startswith("//", i):
            i = text.find("\n", i)
            i = len(text) if i < 0 else i
            continue
        if text.startswith("/*", i):
            i = text.index("*/", i) + 2
            continue
        if c == "'":
            end = i + 1
            while text[end] != "'":
                end += 2 if text[end] == "\\" else 1
            i = end + 1
            if current is not None:
                literals.append(current.decode("utf-8", "replace"))
                current = None
            continue
        if c == '"':
            piece = bytearray()
            i += 1
            while text[i] != '"':
                if text[i] == "\\":
                    e = text[i + 1]
                    if e == "x":
                        m = re.match(r"[0-9a-fA-F]+", text[i + 2:])
                        piece.append(int(m.group(0), 16))
                        i += 2 + len(m.group(0))
                        continue
                    piece += {"n": b"\n", "t": b"\t", "0": b"\0"}.get(e, e.encode())
                    i += 2
                else:
                    piece += text[i].encode("utf-8")
                    i += 1
            i += 1
            current = (current or b"") + bytes(piece)
            continue
        if not c.isspace() and current is not None:
            literals.append(current.decode("utf-8", "replace"))
            current = None
        i += 1
    if current is not None:
        literals.append(current.decode("utf-8", "replace"))
    return literals


def source_literals(folders):
    literals = []
    for folder in folders:
        directory = os.path.join(SOURCE, folder)
        for name in sorted(os.listdir(directory)):
            if name.endswith((".cpp", ".h")):
                literals += string_literals(os.path.join(directory, name))
    return literals


def rendered_page(path):
    """The page as a reader sees it, on one very long line per paragraph, with
    the typographic hyphens, minus signs and quotes groff makes turned back
    into ASCII and white space runs made single."""
    result = run(["groff", "-man", "-k", "-Tutf8", "-P-cbou", "-rLL=5000n", path],
                 env=dict(os.environ, LC_ALL="C.UTF-8"))
    if result.returncode != 0:
        raise AssertionError(f"groff failed on {path}: {result.stderr}")
    text = re.sub(r".\x08", "", result.stdout)
    for fancy, plain in (("\u2010", "-"), ("\u2212", "-"), ("\u2018", "'"), ("\u2019", "'"),
                         ("\u201c", '"'), ("\u201d", '"')):
        text = text.replace(fancy, plain)
    return re.sub(r"\s+", " ", text)


# The roff escapes the pages' message lines use, as the text they stand for.
ROFF_ESCAPES = {"(dq": '"', "(aq": "'", "-": "-", "e": "\\", "&": "", " ": " "}
ROFF_ESCAPE = re.compile(r"\\(\(..|.)")
ROFF_FONT_MACRO = re.compile(r"\.(BI|IB|BR|RB|IR|RI|B|I)(?:\s+(.*))?$")


def roff_text(text):
    def replace(match):
        if match.group(1) not in ROFF_ESCAPES:
            raise AssertionError(f"unknown roff escape \\{match.group(1)} in {text!r}")
        return ROFF_ESCAPES[match.group(1)]
    return ROFF_ESCAPE.sub(replace, text)


def macro_arguments(text):
    """The arguments of a roff request: words, or strings between double
    quotes."""
    return [match.group(1) if match.group(1) is not None else match.group(2)
            for match in re.finditer(r'"([^"]*)"|(\S+)', text or "")]


def message_forms(path):
    """The message lines of a page: the tag of every .TP paragraph of its
    DIAGNOSTICS section, as (text, variable) pieces; an italic piece stands
    for a part that varies."""
    with open(path, encoding="utf-8") as page:
        lines = page.read().split("\n")
    forms = []
    inside = False
    for number, line in enumerate(lines):
        if line.startswith(".SH"):
            inside = line.strip() == ".SH DIAGNOSTICS"
        elif inside and line.startswith(".TP"):
            tag = lines[number + 1]
            match = ROFF_FONT_MACRO.match(tag)
            if not match:
                forms.append([(roff_text(tag), False)])
                continue
            fonts, arguments = match.group(1), macro_arguments(match.group(2))
            if len(fonts) == 1:
                forms.append([(roff_text(" ".join(arguments)), fonts == "I")])
            else:
                forms.append([(roff_text(word), fonts[k % 2] == "I") for k, word in enumerate(arguments)])
    return forms


def message_pattern(message, varying=r"\S+", before=""):
    """A message with each printf conversion standing for VARYING (one word
    of the page), after BEFORE."""
    parts = CONVERSION.split(message)
    return re.compile(before + varying.join(re.escape(part) for part in parts))


class InstalledTree(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.scratch = tempfile.TemporaryDirectory()
        cls.prefix = os.path.join(cls.scratch.name, "prefix")
        install_into(cls.prefix)

    @classmethod
    def tearDownClass(cls):
        cls.scratch.cleanup()

    def installed(self, *parts):
        return os.path.join(self.prefix, *parts)

    def test_files_are_in_their_places(self):
        expected = [os.path.join(BINDIR, p) for p in PROGRAMS]
        expected += [os.path.join(MANDIR, "man1", p + ".1.gz") for p in PROGRAMS]
        expected += [os.path.join(LIBDIR, "libwimbel.a"), os.path.join(INCLUDEDIR, "wimbel.h"),
                     os.path.join(LIBDIR, "pkgconfig", "wimbel.pc")]
        expected += [os.path.join(LIBDIR, "cmake", "wimbel", name) for name in
                     ("wimbelConfig.cmake", "wimbelConfigVersion.cmake", "wimbelFunctions.cmake")]
        expected.append(EXTENSION)
        for relative in expected:
            with self.subTest(relative):
                self.assertTrue(os.path.isfile(self.installed(relative)), relative)
        for program in PROGRAMS:
            with self.subTest(program):
                self.assertTrue(os.access(self.installed(BINDIR, program), os.X_OK))

    def test_installed_manual_pages_are_the_pages_of_the_tree(self):
        for program in PROGRAMS:
            with self.subTest(program):
                with gzip.open(self.installed(MANDIR, "man1", program + ".1.gz"), "rb") as packed:
                    installed = packed.read()
                with open(os.path.join(SOURCE, "man", program + ".1"), "rb") as page:
                    self.assertEqual(installed, page.read())

    def test_installed_programs_print_their_usage(self):
        # (program, stream the usage line goes to, its text)
        cases = [
            ("mapbake", "stderr", "Usage: mapbake <TMX file> [Output WMAP]"),
            ("kvpack", "stderr", "Usage: kvpack <source directory> <output filename>"),
            ("dirpack", "stderr", "Usage: dirpack <source directory> <output filename>"),
            ("spritebuild", "stderr", "Usage: spritebuild <input> <output>"),
            ("posebox", "stdout", "Usage: posebox <sprite> <direction>"),
            ("wimbel-inspect", "stderr",
             "Usage: wimbel-inspect [--json] FILE... | wimbel-inspect --extract DIR ARCHIVE"),
        ]
        for program, stream, usage in cases:
            with self.subTest(program):
                result = run([program], executable=self.installed(BINDIR, program))
                self.assertEqual(result.returncode, 255)
                self.assertIn(usage, getattr(result, stream))
                result = run([program, "--version"], executable=self.installed(BINDIR, program))
                self.assertEqual((result.returncode, result.stdout),
                                 (0, f"{program} (wimbeltools) {VERSION}\n"))

    def test_installed_programs_do_not_load_from_the_build_tree(self):
        build = os.path.realpath(BUILD)
        for program in PROGRAMS:
            with self.subTest(program):
                result = run(["readelf", "-d", self.installed(BINDIR, program)])
                self.assertEqual(result.returncode, 0, result.stderr)
                for line in result.stdout.splitlines():
                    if "RPATH" in line or "RUNPATH" in line:
                        self.assertNotIn(build, line)

    def test_installed_tools_make_a_sprite_that_a_program_built_on_the_installed_library_loads(self):
        # A C program compiled only from the installed header, archive and
        # pkg-config file: the archive must stand alone and the header must
        # be plain C.
        work = os.path.join(self.scratch.name, "consumer")
        os.makedirs(work)
        program = os.path.join(work, "consumer.c")
        with open(program, "w") as out:
            out.write("#include <wimbel.h>\n"
                      "int main(int argc, char** argv)\n"
                      "{\n"
                      "    if (argc < 2 || !w_init(\"consumer\", \"consumer\", 0))\n"
                      "        return 1;\n"
                      "    w_sprite* sprite = w_sprite_load(argv[1], 0, 1);\n"
                      "    if (!sprite) {\n"
                      "        w_quit();\n"
                      "        return 2;\n"
                      "    }\n"
                      "    w_sprite_animate_start(sprite);\n"
                      "    w_render_begin();\n"
                      "    w_sprite_draw(sprite);\n"
                      "    w_render_end();\n"
                      "    w_quit();\n"
                      "    return 0;\n"
                      "}\n")
        flags = run(["pkg-config", "--cflags", "--libs", "wimbel"],
                    env=dict(os.environ, PKG_CONFIG_PATH=self.installed(LIBDIR, "pkgconfig")))
        self.assertEqual(flags.returncode, 0, flags.stderr)
        sanitize = ["-fsanitize=address,undefined"] if SANITIZE else []
        binary = os.path.join(work, "consumer")
        built = run([CC, "-std=c99", "-Wall", "-Werror", program, "-o", binary] + sanitize +
                    flags.stdout.split())
        self.assertEqual(built.returncode, 0, built.stderr)

        shutil.copy(os.path.join(SOURCE, "examples", "spritebuild", "hero.txt"), work)
        shutil.copy(os.path.join(SOURCE, "examples", "spritebuild", "hero.png"), work)
        sprite = os.path.join(work, "hero.spr")
        made = run([self.installed(BINDIR, "spritebuild"), os.path.join(work, "hero.txt"), sprite])
        self.assertEqual(made.returncode, 0, made.stderr)
        loaded = run([binary, sprite], env=dict(os.environ, SDL_VIDEODRIVER="dummy"))
        self.assertEqual((loaded.returncode, loaded.stderr), (0, ""))


class ManualPages(unittest.TestCase):
    @staticmethod
    def page(program):
        return os.path.join(SOURCE, "man", program + ".1")

    def test_pages_render_without_warnings(self):
        for program in PROGRAMS:
            with self.subTest(program):
                result = run(["groff", "-man", "-k", "-ww", "-z", "-Tutf8", self.page(program)],
                             env=dict(os.environ, LC_ALL="C.UTF-8"))
                self.assertEqual((result.returncode, result.stderr), (0, ""))

    def test_pages_describe_their_program(self):
        sections = ["NAME", "SYNOPSIS", "DESCRIPTION", "EXIT STATUS", "DIAGNOSTICS"]
        for program in PROGRAMS:
            with self.subTest(program):
                text = rendered_page(self.page(program))
                for section in sections:
                    self.assertIn(f" {section} ", text)
                self.assertIn(f"NAME {program} - ", text)
                synopsis = text[text.index(" SYNOPSIS "):text.index(" DESCRIPTION ")]
                self.assertIn(f" {program} ", synopsis)
                self.assertIn("255", text[text.index(" EXIT STATUS "):])

    def test_pages_list_the_shared_options(self):
        for program in PROGRAMS:
            with self.subTest(program):
                text = rendered_page(self.page(program))
                options = text[text.index(" OPTIONS "):text.index(" EXIT STATUS ")]
                listed = ["--help", "--version", "--"]
                if program in ("mapbake", "kvpack", "dirpack", "spritebuild"):
                    listed.append("--depfile")
                for option in listed:
                    self.assertIn(f" {option} ", options)

    def test_pages_name_every_message_of_their_program(self):
        for program, (folders, messages) in MESSAGES.items():
            text = rendered_page(self.page(program))
            for message in messages:
                with self.subTest(program=program, message=message):
                    self.assertRegex(text, message_pattern(message))

    def test_message_lines_of_the_pages_are_listed_messages(self):
        # The other way round: every message line a page shows, its italic
        # parts standing for what varies, is one of the program's listed
        # messages, so a page cannot keep a message the program no longer
        # prints. Warnings are listed as they follow "<file>: warning: ".
        for program, (folders, messages) in MESSAGES.items():
            patterns = [message_pattern(message, r".+", before=r"(?:\S+: warning: )?")
                        for message in messages]
            forms = message_forms(self.page(program))
            self.assertGreater(len(forms), 5, program)
            for form in forms:
                shown = "".join("X" if variable else text for text, variable in form)
                with self.subTest(program=program, line=shown):
                    self.assertTrue(any(pattern.fullmatch(shown) for pattern in patterns),
                                    f"{shown!r} is no message of {program}")

    def test_listed_messages_are_those_of_the_source(self):
        # Each fixed part of a listed message, between its conversions, must
        # be part of one of the program's string literals; a message changed
        # in the source then fails here until its page and this list follow.
        for program, (folders, messages) in MESSAGES.items():
            literals = source_literals(folders)
            if any(m.startswith(LIBRARY_PREFIX) for m in messages):
                # The library reports about itself: its name is the subject
                # that the shared reporter puts before ": ".
                subject = LIBRARY_PREFIX[:-len(": ")]
                self.assertTrue(any(literal == subject for literal in literals))
            for message in messages:
                # The library puts its prefix in front of every diagnostic.
                if message.startswith(LIBRARY_PREFIX):
                    message = message[len(LIBRARY_PREFIX):]
                for part in CONVERSION.split(message):
                    part = part.strip(" :")
                    if len(part) < 3:
                        continue
                    with self.subTest(program=program, part=part):
                        self.assertTrue(any(part in literal for literal in literals),
                                        f"{part!r} is in no string of {folders}")


class DebianPackage(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.scratch = tempfile.TemporaryDirectory()
        result = run(["cpack", "-G", "DEB", "--config", os.path.join(BUILD, "CPackConfig.cmake"),
                      "-B", cls.scratch.name])
        if result.returncode != 0:
            raise AssertionError("cpack failed:\n" + result.stdout + result.stderr)
        packages = [name for name in os.listdir(cls.scratch.name) if name.endswith(".deb")]
        if len(packages) != 1:
            raise AssertionError(f"cpack made {packages}")
        cls.package = os.path.join(cls.scratch.name, packages[0])

    @classmethod
    def tearDownClass(cls):
        cls.scratch.cleanup()

    def field(self, name):
        result = run(["dpkg-deb", "--field", self.package, name])
        self.assertEqual(result.returncode, 0, result.stderr)
        return result.stdout.strip()

    def test_control_fields(self):
        self.assertEqual(self.field("Package"), "wimbel-tools")
        self.assertEqual(self.field("Version"), VERSION)
        self.assertNotEqual(self.field("Maintainer"), "")
        self.assertNotEqual(self.field("Description"), "")
        # What building on the included library and the editor extension
        # need besides the package.
        self.assertEqual(self.field("Suggests"),
                         "libsdl2-dev, libsdl2-image-dev, pkg-config, tiled")

    def test_depends_names_the_runtime_packages_the_programs_load(self):
        # "libmxml1 (>= 3.0), zlib1g (>= 1:1.2.0) | foo" gives libmxml1, zlib1g, foo.
        names = set()
        for alternative in re.split(r"[,|]", self.field("Depends")):
            names.add(alternative.split("(")[0].strip())
        for package in ["libc6", "libstdc++6", "zlib1g", "libmxml1", "libzstd1", "libsdl2-2.0-0",
                        "libsdl2-image-2.0-0"]:
            with self.subTest(package):
                self.assertIn(package, names)

    def test_contents(self):
        result = run(["dpkg-deb", "--contents", self.package])
        self.assertEqual(result.returncode, 0, result.stderr)
        paths = {line.split()[-1].lstrip(".") for line in result.stdout.splitlines()}
        expected = [f"/usr/{BINDIR}/{p}" for p in PROGRAMS]
        expected += [f"/usr/{MANDIR}/man1/{p}.1.gz" for p in PROGRAMS]
        expected += [f"/usr/{LIBDIR}/libwimbel.a", f"/usr/{INCLUDEDIR}/wimbel.h",
                     f"/usr/{LIBDIR}/pkgconfig/wimbel.pc", f"/usr/{EXTENSION}"]
        for path in expected:
            with self.subTest(path):
                self.assertIn(path, paths)


if __name__ == "__main__":
    unittest.main()
