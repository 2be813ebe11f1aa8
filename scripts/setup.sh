#!/usr/bin/env bash
# Installs what building and testing the tools needs: the Debian packages
# listed in scripts/packages.txt, or the packages (or .deb files) given as
# arguments. Runs apt-get directly as root, where a fresh machine often has
# no sudo, and through sudo otherwise.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "$#" -eq 0 ]; then
  mapfile -t packages < <(grep -v '^[[:space:]]*\(#\|$\)' scripts/packages.txt)
  set -- "${packages[@]}"
fi
if [ "$(id -u)" -eq 0 ]; then
  as_root=()
elif command -v sudo >/dev/null; then
  as_root=(sudo)
else
  echo "setup.sh: run this as root or install sudo" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update
"${as_root[@]}" apt-get install -y "$@"
