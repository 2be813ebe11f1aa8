#!/usr/bin/env bash
# Converts the example map: demo.sh <bin directory> <output directory>
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
"$1/mapbake" "$here/village.tmx" "$2/village.wmap"
echo "wrote $2/village.wmap ($(wc -c <"$2/village.wmap") bytes)"
