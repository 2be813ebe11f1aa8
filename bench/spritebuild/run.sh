#!/usr/bin/env bash
# Time spritebuild takes for descriptions of growing size, mostly comment
# lines and re-written frames, to show that the read is linear; then a
# --sheet run against its floor (sheet.py).
# Argument: the bin directory.
set -euo pipefail
bin=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for megabytes in 10 40; do
  python3 - "$work/in.txt" "$megabytes" <<'PY'
import sys
path, megabytes = sys.argv[1], int(sys.argv[2])
block = "# a comment line of some length, skipped by the reader\nD\n" + \
        "".join("T 0x%x %d\n" % (100 + k, k) for k in range(8))
with open(path, "w") as f:
    f.write("hero 24 32\n")
    f.write(block * (megabytes * 1024 * 1024 // len(block)))
    f.write("E\n")
PY
  start=$(date +%s%N)
  "$bin/spritebuild" "$work/in.txt" "$work/out.spr"
  end=$(date +%s%N)
  ms=$(((end - start) / 1000000))
  echo "spritebuild: ${megabytes} MB description in ${ms} ms"
done
python3 "$(dirname "$0")/sheet.py" "$bin"
