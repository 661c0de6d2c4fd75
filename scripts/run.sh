#!/usr/bin/env bash
# Builds Ambrel2 and starts the window in a user-writable working folder that
# holds the shipped pictures and keeps the gene file between runs.
set -euo pipefail
src="$(cd "$(dirname "$0")/.." && pwd)"
bash "$src/scripts/deps.sh"
# Only the two programs: the tests and benchmarks are built by scripts/test.sh.
AMBREL_TARGETS="ambrel2 ambrel2-sim" \
  bash "$src/scripts/build.sh" "$src/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
work="${XDG_DATA_HOME:-$HOME/.local/share}/ambrel2"
mkdir -p "$work"
for f in "$src"/assets/*.bmp; do
  [ -e "$f" ] || continue
  [ -e "$work/$(basename "$f")" ] || cp "$f" "$work/"
done
cd "$work"
if [ -x "$src/build/ambrel2" ]; then
  exec "$src/build/ambrel2" "$@"
else
  exec "$src/build/ambrel2-sim" --help
fi
