#!/usr/bin/env bash
# Packs the sample assets directory into one archive.
# Arguments: the bin directory and the absolute output directory.
set -euo pipefail
cd "$(dirname "$0")"
"$1/dirpack" assets "$2/assets.pak"
echo "dirpack: wrote $2/assets.pak ($(wc -c < "$2/assets.pak") bytes, $(ls assets | wc -l) files)"
