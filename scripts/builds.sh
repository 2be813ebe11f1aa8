#!/usr/bin/env bash
# The other compiler and build types, with warnings as errors: a clang build
# whose tests run (build-clang/), and g++ Release and Debug builds that are
# only compiled (build-release/, build-debug/), since each build type
# optimises differently and so warns differently. scripts/test.sh covers
# g++ in the default build type, plainly and under the sanitizers.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${JOBS:-$(nproc)}

CC=clang CXX=clang++ cmake -S . -B build-clang -G Ninja -DWIMBEL_WERROR=ON
cmake --build build-clang -j "$jobs"
scripts/run-tests.sh build-clang

for type in Release Debug; do
  dir=build-$(echo "$type" | tr '[:upper:]' '[:lower:]')
  CC=gcc CXX=g++ cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE="$type" -DWIMBEL_WERROR=ON
  cmake --build "$dir" -j "$jobs"
done
