#!/usr/bin/env bash
# The viewer's CPU use while it plays the example sprite (frames of 150 ms),
# under a real X server (Xvfb) and under SDL's dummy video driver, and when
# it presents each cell against the times the sprite file gives.
# Target: under 2% of one core on both drivers, every change of cell
# presented within one display refresh of its time.
#
# run.sh <bin directory> [<bin directory of an earlier build>]: with the
# second argument, that build's viewer is measured the same way, for a
# before-and-after comparison. SECONDS_PER_RUN sets the measuring time (5).
set -euo pipefail
bin=$(cd "$1" && pwd)
before=${2:+$(cd "$2" && pwd)}
source=$(cd "$(dirname "$0")/../.." && pwd)
seconds=${SECONDS_PER_RUN:-5}
work=$(mktemp -d)
xvfb=
cleanup() {
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

"$bin/spritebuild" "$source/examples/spritebuild/hero.txt" "$work/hero.spr"
cp "$source/examples/spritebuild/hero.png" "$work/hero.png"

# A display of our own: -displayfd picks a free display number.
display=
if command -v Xvfb >/dev/null; then
  Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
  xvfb=$!
  for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    sleep 0.1
  done
  [ -s "$work/display" ] && display=:$(cat "$work/display")
fi
[ -n "$display" ] || echo "posebox: Xvfb is not available; only the dummy driver is measured"

# CPU ticks (user and system, all threads) of a process so far.
ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }

# measure <label> <viewer> <environment...>: CPU of the viewer, and of the
# X server, over $seconds after a second of start-up.
failed=0
measure() {
  local label=$1 viewer=$2
  shift 2
  env "$@" "$viewer" "$work/hero.spr" 0 2>"$work/viewer.err" &
  local pid=$!
  sleep 1
  local start end v0 v1 x0=0 x1=0
  v0=$(ticks "$pid")
  [ -n "$xvfb" ] && x0=$(ticks "$xvfb")
  start=$(date +%s%N)
  sleep "$seconds"
  v1=$(ticks "$pid")
  [ -n "$xvfb" ] && x1=$(ticks "$xvfb")
  end=$(date +%s%N)
  kill -TERM "$pid"
  wait "$pid" || true
  local hz elapsed
  hz=$(getconf CLK_TCK)
  elapsed=$(((end - start) / 1000000))
  awk -v l="$label" -v v=$((v1 - v0)) -v x=$((x1 - x0)) -v hz="$hz" -v e="$elapsed" -v d="$display" 'BEGIN {
    vm = v * 1000 / hz; xm = x * 1000 / hz
    printf "posebox %-22s %5d ms CPU in %d ms: %5.1f%% of one core", l, vm, e, 100 * vm / e
    if (d != "" && l ~ /x11/) printf "; Xvfb %5.1f%%", 100 * xm / e
    printf "\n" }'
  if [ -s "$work/viewer.err" ]; then
    echo "  stderr: $(head -c 300 "$work/viewer.err")"
  fi
  VIEWER_PERCENT=$(awk -v v=$((v1 - v0)) -v hz="$hz" -v e="$elapsed" 'BEGIN { printf "%.2f", 100 * (v * 1000 / hz) / e }')
}

# driver_settings <driver>: the environment of a run on that driver, in
# settings; false for x11 when there is no display.
driver_settings() {
  if [ "$1" = x11 ]; then
    [ -n "$display" ] || return 1
    settings=(DISPLAY="$display" SDL_VIDEODRIVER=x11)
  else
    settings=(SDL_VIDEODRIVER=dummy)
  fi
}

for driver in x11 dummy; do
  driver_settings "$driver" || continue
  if [ -n "$before" ]; then
    measure "before, $driver:" "$before/posebox" "${settings[@]}"
  fi
  measure "$driver:" "$bin/posebox" "${settings[@]}"
  awk -v p="$VIEWER_PERCENT" 'BEGIN { exit !(p < 2) }' || { echo "posebox: $driver above the 2% target"; failed=1; }
done

# The timing harness: the viewer's main on the library with a present hook.
build=$(dirname "$bin")
g++ -O2 -std=c++17 -c -Dmain=poseboxMain -I"$source/libwimbel" -I"$source/common" \
  $(pkg-config --cflags sdl2) "$source/posebox/main.cpp" -o "$work/viewer.o"
g++ -O2 -std=c++17 -I"$source/libwimbel" $(pkg-config --cflags sdl2 SDL2_image) \
  "$source/bench/posebox/timing.cpp" "$work/viewer.o" "$build/libwimbel/libwimbel.a" "$build/common/libwimbelcommon.a" \
  $(pkg-config --libs sdl2 SDL2_image) -o "$work/timing"
# Cells 0 to 4 for 100, 150, 120, 230 and 100 ms.
printf 'cells 16 16\nD\nT 100 0\nT 150 1\nT 120 2\nT 230 3\nT 100 4\nE\n' >"$work/cells.txt"
"$bin/spritebuild" "$work/cells.txt" "$work/cells.spr"
for driver in x11 dummy; do
  driver_settings "$driver" || continue
  printf 'posebox timing, %-6s ' "$driver:"
  env "${settings[@]}" "$work/timing" "$work/cells.spr" "$work/cells.png" "$seconds" 100 150 120 230 100 || failed=1
done
exit "$failed"
