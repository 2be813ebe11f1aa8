#!/usr/bin/env bash
# Packs the example sections into one table file:
# demo.sh <bin directory> <output directory>
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
"$1/kvpack" "$here/sections" "$2/sections.table"
echo "wrote $2/sections.table ($(wc -c <"$2/sections.table") bytes)"
