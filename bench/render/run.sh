#!/usr/bin/env bash
# wimbel-inspect --render benchmark: run.sh <bin directory> [rounds]. See bench.py.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
python3 "$here/bench.py" "$@"
