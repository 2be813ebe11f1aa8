#!/usr/bin/env bash
# Builds the libFuzzer harnesses with clang and runs each one, in parallel,
# for a bounded time (first argument, seconds, default 60) from its seed
# corpus. Fails on any finding; the crashing input is left in
# build-fuzz/findings/<harness>/ to be turned into a regression fixture.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DWIMBEL_FUZZ=ON -DWIMBEL_WERROR=ON >/dev/null
cmake --build build-fuzz -j "${JOBS:-$(nproc)}"
status=0
pids=()
names=()
for harness in build-fuzz/fuzz/*; do
  [ -f "$harness" ] && [ -x "$harness" ] || continue
  name=$(basename "$harness")
  corpus=build-fuzz/corpus/$name
  findings=build-fuzz/findings/$name
  rm -rf "$corpus" "$findings"
  mkdir -p "$corpus" "$findings"
  cp -r fuzz/corpus/"$name"/. "$corpus"/ 2>/dev/null || true
  ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS=suppressions=$PWD/fuzz/lsan.supp \
    UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
    "$harness" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
    -artifact_prefix="$findings/" "$corpus" >"build-fuzz/$name.log" 2>&1 &
  pids+=($!)
  names+=("$name")
done
for i in "${!pids[@]}"; do
  if wait "${pids[$i]}"; then
    echo "fuzz ${names[$i]}: no finding ($(grep -o 'Done [0-9]* runs' "build-fuzz/${names[$i]}.log" || echo '?'))"
  else
    echo "fuzz ${names[$i]}: FINDING, see build-fuzz/${names[$i]}.log and build-fuzz/findings/${names[$i]}/"
    tail -n 40 "build-fuzz/${names[$i]}.log"
    status=1
  fi
done
exit $status
