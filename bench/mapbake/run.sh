#!/usr/bin/env bash
# mapbake benchmark: run.sh <bin directory> [rounds]. See bench.py.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
python3 "$here/bench.py" "$@"
python3 "$here/turned.py" "$@"
