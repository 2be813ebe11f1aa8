#!/usr/bin/env bash
# Checks the C and C++ sources against .clang-format and .clang-tidy.
#   scripts/check-style.sh          both checks
#   scripts/check-style.sh format   the layout only (quick)
#   scripts/check-style.sh tidy     clang-tidy only
#   scripts/check-style.sh fix      reformats every source in place
# clang-tidy reads the compile commands of a clang configuration in
# build-tidy/ (configured here, not built).
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${JOBS:-$(nproc)}
what=${1:-all}

sources() { git ls-files '*.c' '*.cpp' '*.h'; }

check_format() {
  local bad=()
  while IFS= read -r file; do
    if ! clang-format --dry-run --Werror "$file" >/dev/null 2>&1; then
      bad+=("$file")
    fi
  done < <(sources)
  if [ ${#bad[@]} -eq 0 ]; then
    echo "format: every source matches .clang-format"
    return 0
  fi
  echo "format: ${#bad[@]} files differ from .clang-format (scripts/check-style.sh fix reformats them):"
  printf '  %s\n' "${bad[@]}"
  return 1
}

check_tidy() {
  CC=clang CXX=clang++ cmake -S . -B build-tidy -G Ninja -DCMAKE_EXPORT_COMPILE_COMMANDS=ON >/dev/null
  local log=build-tidy/clang-tidy.log
  local status=0
  run-clang-tidy -p build-tidy -j "$jobs" -quiet 2>&1 | sed 's/\x1b\[[0-9;]*m//g' >"$log" || status=1
  if [ $status -ne 0 ] || grep -qE ': (warning|error):' "$log"; then
    grep -E ': (warning|error):' "$log" | sort -u || true
    echo "tidy: clang-tidy found problems, see $log"
    return 1
  fi
  echo "tidy: no findings"
}

case "$what" in
  format) check_format ;;
  tidy) check_tidy ;;
  all) status=0; check_format || status=1; check_tidy || status=1; exit $status ;;
  fix) sources | xargs clang-format -i ;;
  *) echo "usage: $0 [all|format|tidy|fix]" >&2; exit 2 ;;
esac
