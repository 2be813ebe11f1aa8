#!/usr/bin/env bash
# Converts the example maps: demo.sh <bin directory> <output directory>
# village.tmx holds its tileset inline; harbor.tmx keeps it in
# tilesets/terrain.tsx, as the editor does by default; castle.tmx, saved by
# the editor, has a group layer, object templates and flipped tiles.
# Each map is also converted with everything a picture needs (the editor
# extension's wimbel-whole format) and drawn by wimbel-inspect into
# <output directory>/<map>.png, the picture the game gets.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
whole=(--split-mixed-layers --details)
# Flipped tiles reach the picture as drawn where mapbake bakes them.
if "$1/mapbake" --help | grep -q -- --turned-tiles; then
  whole+=(--turned-tiles)
fi
for map in village harbor castle; do
  "$1/mapbake" "$here/$map.tmx" "$2/$map.wmap"
  echo "wrote $2/$map.wmap ($(wc -c <"$2/$map.wmap") bytes)"
  "$1/mapbake" "${whole[@]}" "$here/$map.tmx" "$2/$map-whole.wmap" 2>/dev/null >/dev/null
  "$1/wimbel-inspect" --render "$2/$map.png" --scale 2 "$2/$map-whole.wmap"
  echo "drew $2/$map.png from $2/$map-whole.wmap"
done
