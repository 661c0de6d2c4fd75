#!/usr/bin/env bash
# Configures (once) and builds incrementally.
# Usage: build.sh [BUILD_DIR [cmake options...]]   (BUILD_DIR defaults to build)
# AMBREL_TARGETS="ambrel2 ambrel2-sim" builds only those targets; AMBREL_JOBS sets the jobs.
set -euo pipefail
cd "$(dirname "$0")/.."
dir="${1:-build}"
[ $# -gt 0 ] && shift
jobs="${AMBREL_JOBS:-$(nproc 2>/dev/null || echo 2)}"
if [ ! -f "$dir/CMakeCache.txt" ]; then
  # Ninja starts a library's files before the libraries below it are linked,
  # which keeps every core busy on a clean build.
  generator=()
  if [ -z "${CMAKE_GENERATOR:-}" ] && command -v ninja >/dev/null && [[ " $* " != *" -G"* ]]; then
    generator=(-G Ninja)
  fi
  cmake -S . -B "$dir" "${generator[@]}" "$@"
fi
targets=()
for t in ${AMBREL_TARGETS:-}; do targets+=(--target "$t"); done
cmake --build "$dir" -j "$jobs" "${targets[@]}"
