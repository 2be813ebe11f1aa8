# The running of the Tiled editor (Debian package tiled, without a display)
# shared by the make_fixtures.sh scripts that have it save their fixtures.
# A script sets "here" to the folder it writes into and sources this file,
# which gives it:
#   work           a scratch folder, holding the editor's settings, so that
#                  the user's settings are neither read nor changed
#   editor_cleanup removes the scratch folder and the hidden typed files left
#                  in $here; run on exit (a script with more to remove sets
#                  its own trap and calls it)
#   editor, typed, written, save_tileset (below)
command -v tiled >/dev/null || { echo "make_fixtures.sh: needs the Tiled editor (apt-get install tiled)" >&2; exit 1; }

work=$(mktemp -d)
editor_cleanup() {
  rm -rf "$work"
  rm -f "$here"/.source-* "$here"/*/.source-*
}
trap editor_cleanup EXIT

# TMPDIR keeps the editor's window from handing its files to another
# editor already running.
export HOME=$work XDG_CONFIG_HOME=$work/config XDG_RUNTIME_DIR=$work TMPDIR=$work QT_QPA_PLATFORM=offscreen

# editor <arguments...>: runs the editor, failing when it writes no file.
editor() {
  local log
  if ! log=$(tiled "$@" 2>&1); then
    echo "$log" >&2
    exit 1
  fi
}

# typed NAME EXTENSION: the path of a new hidden file in the folder of NAME,
# holding standard input, so that the image, tileset and template paths of
# what it holds are read as they will hold beside NAME.
typed() {
  local source
  source=$(mktemp "$(dirname "$here/$1")/.source-XXXXXX.$2") || exit 1
  cat >"$source" || exit 1
  echo "$source"
}

# written NAME [WHAT]: fails unless the editor wrote NAME, and says so.
written() {
  [ -s "$here/$1" ] || { echo "make_fixtures.sh: the editor wrote no $1" >&2; exit 1; }
  echo "wrote $1${2:+ ($2)}"
}

# save_tileset NAME: the tileset file typed on standard input, opened and
# saved by the editor as NAME.
save_tileset() {
  local name=$1 source
  source=$(typed "$name" tsx)
  rm -f "$here/$name"
  editor --export-tileset tsx "$source" "$here/$name"
  rm -f "$source"
  written "$name"
}
