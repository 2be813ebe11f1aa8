#!/usr/bin/env bash
# CPU use of the viewer while it plays the example sprite for 5 seconds on
# SDL's dummy video driver (a virtual display without a screen). Target:
# under 10% of one core. Argument: the bin directory.
set -euo pipefail
bin=$1
source=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$bin/spritebuild" "$source/examples/spritebuild/hero.txt" "$work/hero.spr"
cp "$source/examples/spritebuild/hero.png" "$work/hero.png"

seconds=5
SDL_VIDEODRIVER=dummy "$bin/posebox" "$work/hero.spr" 0 &
viewer=$!
start=$(date +%s%N)
sleep "$seconds"
# utime and stime, fields 14 and 15 of /proc/<pid>/stat, in clock ticks
read -r -a stat <"/proc/$viewer/stat"
end=$(date +%s%N)
kill -TERM "$viewer"
wait "$viewer"
ticks=$((stat[13] + stat[14]))
hz=$(getconf CLK_TCK)
elapsed_ms=$(((end - start) / 1000000))
cpu_ms=$((ticks * 1000 / hz))
percent=$(awk -v c="$cpu_ms" -v e="$elapsed_ms" 'BEGIN { printf "%.1f", 100 * c / e }')
echo "posebox: ${cpu_ms} ms CPU in ${elapsed_ms} ms playing a sprite (${percent}% of one core; target under 10%)"
awk -v p="$percent" 'BEGIN { exit !(p < 10) }' || { echo "posebox: above the 10% target"; exit 1; }
