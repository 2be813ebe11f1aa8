#!/usr/bin/env bash
# Usage: scripts/run-tests.sh BUILD [NAME=value...]
# Runs every test of the build folder BUILD with CTest (with the given
# environment) in a temporary folder of its own, fresh and empty, and fails
# naming whatever the tests left in it: a test cleans up after itself,
# passed or failed. JOBS sets how many tests run at once.
set -euo pipefail
build=$1
shift
jobs=${JOBS:-$(nproc)}
status=0
scratch=$(mktemp -d "${TMPDIR:-/tmp}/wimbel-ctest.XXXXXX")
env "$@" TMPDIR="$scratch" ctest --test-dir "$build" --output-on-failure -j "$jobs" || status=$?
left=$(cd "$scratch" && find . -mindepth 1 -maxdepth 3 | sort)
chmod -R u+rwx "$scratch"
rm -rf "$scratch"
if [ -n "$left" ]; then
  echo "the tests of $build left these in their temporary folder:" >&2
  echo "$left" >&2
  exit 1
fi
exit "$status"
