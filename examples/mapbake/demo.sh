#!/usr/bin/env bash
# Converts the example maps: demo.sh <bin directory> <output directory>
# village.tmx holds its tileset inline; harbor.tmx keeps it in
# tilesets/terrain.tsx, as the editor does by default; castle.tmx, saved by
# the editor, has a group layer, object templates and flipped tiles.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
for map in village harbor castle; do
  "$1/mapbake" "$here/$map.tmx" "$2/$map.wmap"
  echo "wrote $2/$map.wmap ($(wc -c <"$2/$map.wmap") bytes)"
done
