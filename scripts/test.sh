#!/usr/bin/env bash
# Builds everything twice, plainly and with AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs every test of both builds with CTest.
# Warnings are errors here (WIMBEL_WERROR), not in a user's own build.
# The layout is checked first, as it takes seconds (scripts/check-style.sh
# fix reformats).
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${JOBS:-$(nproc)}

scripts/check-style.sh format

# run_tests BUILD [NAME=value...]: runs every test of BUILD with a temporary
# folder of its own, fresh and empty, and fails naming whatever the tests
# left in it (a test cleans up after itself, passed or failed).
run_tests() {
  local build=$1
  shift
  local scratch status=0 left
  scratch=$(mktemp -d "${TMPDIR:-/tmp}/wimbel-ctest.XXXXXX")
  env "$@" TMPDIR="$scratch" ctest --test-dir "$build" --output-on-failure -j "$jobs" || status=$?
  left=$(cd "$scratch" && find . -mindepth 1 -maxdepth 3 | sort)
  chmod -R u+rwx "$scratch"
  rm -rf "$scratch"
  if [ -n "$left" ]; then
    echo "the tests of $build left these in their temporary folder:" >&2
    echo "$left" >&2
    return 1
  fi
  return "$status"
}

cmake -S . -B build -G Ninja -DWIMBEL_WERROR=ON
cmake --build build -j "$jobs"
run_tests build

cmake -S . -B build-asan -G Ninja -DWIMBEL_SANITIZE=ON -DWIMBEL_WERROR=ON
cmake --build build-asan -j "$jobs"
run_tests build-asan ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
