#!/usr/bin/env bash
# Builds everything twice, plainly and with AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs every test of both builds with CTest.
# Warnings are errors here (WIMBEL_WERROR), not in a user's own build.
# The layout is checked first, as it takes seconds (scripts/check-style.sh
# fix reformats). Each build's tests run in a temporary folder of their own,
# which must be empty afterwards (scripts/run-tests.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${JOBS:-$(nproc)}

scripts/check-style.sh format

cmake -S . -B build -G Ninja -DWIMBEL_WERROR=ON
cmake --build build -j "$jobs"
scripts/run-tests.sh build

cmake -S . -B build-asan -G Ninja -DWIMBEL_SANITIZE=ON -DWIMBEL_WERROR=ON
cmake --build build-asan -j "$jobs"
scripts/run-tests.sh build-asan ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
