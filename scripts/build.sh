#!/usr/bin/env bash
# Configures (once) and builds incrementally. Usage: build.sh BUILD_DIR [cmake options...]
set -euo pipefail
cd "$(dirname "$0")/.."
dir="$1"; shift
jobs=$(nproc 2>/dev/null || echo 2)
if [ ! -f "$dir/CMakeCache.txt" ]; then
  cmake -S . -B "$dir" "$@"
fi
cmake --build "$dir" -j "$jobs"
