#!/usr/bin/env bash
# Builds the tools and runs each of them on the bundled examples, writing
# the results into the folder named by the first argument (default: out).
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-out}
mkdir -p "$out"
cmake -S . -B build -G Ninja
cmake --build build -j "$(nproc)"
for demo in examples/*/demo.sh; do
  echo "== $demo"
  bash "$demo" "$PWD/build/bin" "$(cd "$out" && pwd)"
done
echo "Results are in $out/"
