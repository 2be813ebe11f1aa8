#!/usr/bin/env bash
# Builds the example sprite and plays it for two seconds with posebox on
# SDL's dummy video driver (no window appears; run posebox by hand to watch).
# The same walk is also built from the two forms the artists' tools save:
# hero.json as Aseprite exports the sheet's data ("JSON Data", the frames
# as a hash, one tag per direction) and hero.tsx as Tiled saves the sheet
# as a tileset with one animated tile per direction. All three describe the
# same animation, so they must give the same sprite file. hero-trimmed.json
# is the walk exported trimmed and packed, as Aseprite does by default for a
# smaller sheet (maketrimmed.py writes it); --sheet lays its frames out on a
# grid of their own, which gives hero.png's cells and the same sprite file
# again, and posebox plays that one.
# Arguments: the bin directory and the absolute output directory.
set -euo pipefail
bin=$1
out=$2
here=$(cd "$(dirname "$0")" && pwd)
"$bin/spritebuild" "$here/hero.txt" "$out/hero.spr"
cp "$here/hero.png" "$out/hero.png"
echo "spritebuild: $out/hero.spr ($(wc -c <"$out/hero.spr") bytes), sheet $out/hero.png"
for form in json tsx; do
  "$bin/spritebuild" "$here/hero.$form" "$out/hero-$form.spr"
  if ! cmp -s "$out/hero.spr" "$out/hero-$form.spr"; then
    echo "spritebuild: hero.$form gives another sprite file than hero.txt" >&2
    exit 1
  fi
  echo "spritebuild: $out/hero-$form.spr from hero.$form is the same file as hero.spr"
done
mkdir -p "$out/trimmed"
"$bin/spritebuild" --sheet "$out/trimmed/hero.png" "$here/hero-trimmed.json" "$out/trimmed/hero.spr"
if ! cmp -s "$out/hero.spr" "$out/trimmed/hero.spr"; then
  echo "spritebuild: hero-trimmed.json gives another sprite file than hero.txt" >&2
  exit 1
fi
echo "spritebuild: $out/trimmed/hero.spr and its grid sheet $out/trimmed/hero.png from the trimmed," \
  "packed hero-trimmed.json with --sheet; the same sprite file as hero.spr"
SDL_VIDEODRIVER=dummy "$bin/posebox" "$out/trimmed/hero.spr" 1 &
viewer=$!
sleep 2
kill -TERM "$viewer"
wait "$viewer"
echo "posebox: played direction 1 for 2 s and ended on SIGTERM with status $?"
echo "to watch it: $bin/posebox $out/trimmed/hero.spr 0   (directions 0 to 3; Escape ends)"
