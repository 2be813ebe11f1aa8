#!/usr/bin/env bash
# Builds the example sprite and plays it for two seconds with posebox on
# SDL's dummy video driver (no window appears; run posebox by hand to watch).
# Arguments: the bin directory and the absolute output directory.
set -euo pipefail
bin=$1
out=$2
here=$(cd "$(dirname "$0")" && pwd)
"$bin/spritebuild" "$here/hero.txt" "$out/hero.spr"
cp "$here/hero.png" "$out/hero.png"
echo "spritebuild: $out/hero.spr ($(wc -c <"$out/hero.spr") bytes), sheet $out/hero.png"
SDL_VIDEODRIVER=dummy "$bin/posebox" "$out/hero.spr" 1 &
viewer=$!
sleep 2
kill -TERM "$viewer"
wait "$viewer"
echo "posebox: played direction 1 for 2 s and ended on SIGTERM with status $?"
echo "to watch it: $bin/posebox $out/hero.spr 0   (directions 0 to 3; Escape ends)"
