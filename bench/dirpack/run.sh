#!/usr/bin/env bash
# dirpack against cat and tar -cf of the same files on the same file system:
# run.sh <bin> [earlier bin], the second a build to compare side by side.
# Needs about 2.2 GiB free in the temporary directory; everything is removed.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
tools=$(mktemp -d)
trap 'rm -rf "$tools"' EXIT
gcc -O2 -static -o "$tools/peakrun" "$here/../peakrun.c" 2>/dev/null ||
  gcc -O2 -o "$tools/peakrun" "$here/../peakrun.c"
python3 "$here/bench.py" "$1" "$tools/peakrun" ${2:+"$2"}
