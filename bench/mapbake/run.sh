#!/usr/bin/env bash
# mapbake benchmark: large maps (four 2048 x 2048 layers, 20000 objects with
# three properties each) in base64+zlib and in csv form, against a floor
# program that only loads the document and deflates the tile bytes.
# run.sh <bin directory> [size] [objects] [runs]
set -euo pipefail
bin=$1
size=${2:-2048}
objects=${3:-20000}
runs=${4:-3}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
g++ -O2 -std=c++17 -o "$work/floor" "$here/floor.cpp" $(pkg-config --cflags --libs mxml) -lz
printf '%-8s %10s %10s %10s %10s %8s %8s\n' form mapbake_s floor_s mapbake_MiB floor_MiB time_x mem_x
for form in base64 csv; do
  python3 "$here/genmap.py" "$work/$form.tmx" "$form" "$size" "$objects"
  read -r mt mm < <(python3 "$here/../measure.py" "$runs" "$bin/mapbake" "$work/$form.tmx" "$work/$form.wmap")
  read -r ft fm < <(python3 "$here/../measure.py" "$runs" "$work/floor" "$work/$form.tmx" "$work/$form.tmx.tiles")
  awk -v f="$form" -v mt="$mt" -v ft="$ft" -v mm="$mm" -v fm="$fm" 'BEGIN {
    printf "%-8s %10.3f %10.3f %10.1f %10.1f %8.2f %8.2f\n", f, mt, ft, mm / 1024, fm / 1024, mt / ft, mm / fm }'
done
