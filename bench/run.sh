#!/usr/bin/env bash
# Runs every benchmark under bench/ against a release build in build-bench/.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DWIMBEL_TESTS=OFF >/dev/null
cmake --build build-bench -j "$(nproc)"
for bench in bench/*/run.sh; do
  echo "== $bench"
  bash "$bench" "$PWD/build-bench/bin"
done
