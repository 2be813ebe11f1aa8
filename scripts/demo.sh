#!/usr/bin/env bash
# Builds the tools (not the tests) and runs each of them on the bundled
# examples, writing the results into the folder named by the first argument
# (default: out).
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-out}
mkdir -p "$out"
cmake -S . -B build -G Ninja
# Only the programs the demo runs, not the test suite, so the first results
# come in seconds.
cmake --build build -j "$(nproc)" --target mapbake kvpack dirpack spritebuild posebox wimbel-inspect
for demo in examples/*/demo.sh; do
  echo "== $demo"
  bash "$demo" "$PWD/build/bin" "$(cd "$out" && pwd)"
done
# Every file the tools wrote is checked against its format; the summaries
# are kept beside them.
echo "== wimbel-inspect"
(cd "$out" && "$OLDPWD/build/bin/wimbel-inspect" *.wmap *.table *.pak *.spr) >"$out/inspect.txt"
echo "all files well-formed; summaries in $out/inspect.txt"
echo "Results are in $out/"
