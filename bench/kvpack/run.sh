#!/usr/bin/env bash
# kvpack benchmark: run.sh <bin directory> [rounds]. Generates the workloads into a
# scratch directory, builds the floor program and compares the two.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
bin=$(cd "$1" && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
python3 "$here/generate.py" "$scratch/many" "$scratch/large"
g++ -O2 -std=c++17 "$here/floor.cpp" -o "$scratch/floor" -lz
python3 "$here/measure.py" "$bin/kvpack" "$scratch/floor" "$scratch" "${2:-3}" \
  "10000 x 100 entries=$scratch/many" "3 x 20 MB=$scratch/large"
