// Export formats that write wimbel map files straight from the Tiled editor,
// in "File > Export As" and on its command line
// (tiled --export-map wimbel map.tmx map.wmap).
//
// The conversion itself is mapbake's: the editor's current map, unsaved edits
// included, is written in the editor's own TMX format to a hidden file beside
// the target, so that every relative tileset, template and image path
// resolves as in a saved map, and mapbake converts that file. Its warnings
// reach the editor naming the map instead of the hidden file; a refusal
// becomes the export's error. The hidden file is removed in every case.
//
// mapbake is the one on PATH, or the program named by WIMBEL_MAPBAKE.
//
// Written for the editor's scripting interface as Tiled 1.8 has it: Process,
// TextFile, File, FileInfo. The command line shows only console output there,
// the window only tiled.warn and the returned error text.

"use strict";

const wimbelFormats = [
  {shortName: "wimbel", name: "wimbel map file", options: []},
  {
    shortName: "wimbel-split",
    name: "wimbel map file, one layer per tileset",
    options: ["--split-mixed-layers"],
  },
  {
    shortName: "wimbel-whole",
    name: "wimbel map file, everything",
    options: ["--split-mixed-layers", "--details"],
  },
];

// How long a conversion may take before it is stopped, in milliseconds. A
// map that takes mapbake this long is far beyond any a game loads; the limit
// keeps a stuck program from freezing the editor for good.
const conversionTimeLimit = 5 * 60 * 1000;

// An export started from the command line has no document open in the
// window; one from "Export As" always has.
function onCommandLine() {
  return tiled.activeAsset === null || tiled.activeAsset === undefined;
}

function environment(name) {
  return new Process().getEnv(name) || "";
}

// The map's path as the user knows it. A map exported from the command line
// carries no file name in this editor, so it is taken from the editor's own
// arguments: "--export-map [format] <source> <target>", where no option takes
// a value, so the source is the last argument but one that is no option.
function mapName(map) {
  if (map.fileName)
    return map.fileName;
  if (onCommandLine()) {
    try {
      const file = new TextFile("/proc/self/cmdline", TextFile.ReadOnly);
      const words = file.readAll().split("\0");
      file.close();
      const start = words.indexOf("--export-map");
      if (start >= 0) {
        const paths = words.slice(start + 1).filter(w => w !== "" && !w.startsWith("-"));
        if (paths.length >= 2)
          return paths[paths.length - 2];
      }
    } catch (e) {
      // Not on Linux, or the arguments cannot be read: fall through.
    }
  }
  return "the unsaved map";
}

// One value of the editor's settings file: INI as Qt writes it, a value
// quoted when it holds a comma or semicolon, letters beyond ASCII as \x
// escapes.
function settingsValue(text, section, key) {
  let inSection = false;
  for (const line of text.split(/\r?\n/)) {
    if (line.startsWith("[")) {
      inSection = line.trim() === "[" + section + "]";
      continue;
    }
    if (!inSection || !line.startsWith(key + "="))
      continue;
    let value = line.slice(key.length + 1).trim();
    if (value.startsWith("\"") && value.endsWith("\"") && value.length >= 2)
      value = value.slice(1, -1);
    return value.replace(/\\x([0-9a-fA-F]{1,4})|\\(.)/g, function(all, hex, other) {
      if (hex !== undefined)
        return String.fromCharCode(parseInt(hex, 16));
      return {n: "\n", t: "\t", r: "\r"}[other] || other;
    });
  }
  return "";
}

// The project open in the window, or "". The editor offers scripts no call
// for it, but records in its settings the session it runs in, and a
// project's session lies beside the project file under the same name. An
// export from the command line has no project open.
function openProject() {
  if (onCommandLine())
    return "";
  let config = environment("XDG_CONFIG_HOME");
  if (!config.startsWith("/"))
    config = FileInfo.joinPaths(environment("HOME"), ".config");
  const settings = FileInfo.joinPaths(config, "mapeditor.org", "tiled.conf");
  if (!File.exists(settings))
    return "";
  let text;
  try {
    const file = new TextFile(settings, TextFile.ReadOnly);
    text = file.readAll();
    file.close();
  } catch (e) {
    return "";
  }
  const session = settingsValue(text, "Project", "LastSession");
  const suffix = ".tiled-session";
  if (!session.endsWith(suffix))
    return "";
  const project = session.slice(0, -suffix.length) + ".tiled-project";
  return File.exists(project) ? project : "";
}

// A name beside the target that no other export picks at the same time.
function hiddenMapPath(target) {
  const unique = Date.now().toString(36) + Math.random().toString(36).slice(2, 8);
  return FileInfo.joinPaths(FileInfo.path(target),
                            "." + FileInfo.fileName(target) + "-" + unique + ".tmx");
}

// Gives an error text, or "" once the map is written. The editor's writer
// throws when the file cannot be opened, e.g. in a folder that is not there.
function writeHiddenMap(map, hiddenMap, target) {
  let error;
  try {
    error = tiled.mapFormat("tmx").write(map, hiddenMap);
  } catch (e) {
    error = e.message;
  }
  return error ? "cannot write the map for mapbake beside " + target + ": " + error : "";
}

function report(text) {
  tiled.warn(text);
  if (onCommandLine())
    console.warn(text);
}

// Runs mapbake and gives its exit status and lines on standard error, or an
// error text when it cannot be run at all.
function runMapbake(options, hiddenMap, target) {
  const named = environment("WIMBEL_MAPBAKE");
  const program = named || "mapbake";
  const process = new Process();
  if (!process.start(program, options.concat(["--", hiddenMap, target]))) {
    if (named)
      return {error: "cannot run mapbake: WIMBEL_MAPBAKE names \"" + named +
                     "\", which is not a program that can be started"};
    return {error: "cannot run mapbake: it is not on PATH (" + environment("PATH") +
                   "); install it, or name the program in WIMBEL_MAPBAKE"};
  }
  if (!process.waitForFinished(conversionTimeLimit)) {
    process.kill();
    process.waitForFinished();
    return {error: program + " did not finish within " + conversionTimeLimit / 60000 +
                   " minutes and was stopped"};
  }
  const lines = process.readStdErr().split("\n").filter(line => line !== "");
  return {status: process.exitCode, lines: lines};
}

function exportMap(format, map, target) {
  const name = mapName(map);
  const hiddenMap = hiddenMapPath(target);
  const options = format.options.slice();
  const project = openProject();
  if (project)
    options.push("--project", project);

  let result;
  try {
    const error = writeHiddenMap(map, hiddenMap, target);
    result = error ? {error: error} : runMapbake(options, hiddenMap, target);
  } finally {
    if (File.exists(hiddenMap))
      File.remove(hiddenMap);
  }

  if (result.error === undefined) {
    // mapbake names the file it read; the user knows that file as the map.
    const refusal = [];
    for (const line of result.lines.map(line => line.split(hiddenMap).join(name))) {
      if (line.includes(": warning: "))
        report(line);
      else if (!/^\d+ refs$/.test(line))  // a progress note, not news for the author
        refusal.push(line);
    }
    if (result.status === 0)
      return "";
    result.error = refusal.length > 0 ? refusal.join("\n")
                                      : "mapbake failed with exit status " + result.status;
  }
  // The window shows the returned text; the command line shows only that the
  // export failed, so the reason goes there too.
  if (onCommandLine())
    console.warn(result.error);
  return result.error;
}

for (const format of wimbelFormats) {
  tiled.registerMapFormat(format.shortName, {
    name: format.name,
    extension: "wmap",
    write: function(map, fileName) {
      return exportMap(format, map, fileName);
    },
  });
}
