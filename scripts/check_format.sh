#!/usr/bin/env bash
# Checks that every tracked C++ file in src/, tools/, tests/, bench/ and fuzz/
# is as the repository's .clang-format lays it out. Lists the files that
# differ; exits 1 when any does, 2 when the check could not run.
# Usage: check_format.sh [--fix]   (--fix formats them in place instead)
set -euo pipefail
cd "$(dirname "$0")/.."
formatter=${CLANG_FORMAT:-clang-format}
command -v "$formatter" >/dev/null || {
  echo "check_format.sh: $formatter not found (scripts/deps.sh installs it)" >&2
  exit 2
}
[ -f .clang-format ] || { echo "check_format.sh: no .clang-format in $(pwd)" >&2; exit 2; }
git rev-parse --is-inside-work-tree >/dev/null 2>&1 || {
  echo "check_format.sh: not a git checkout, so there is no list of tracked files" >&2
  exit 2
}
mapfile -d '' files < <(git ls-files -z -- 'src/*.cpp' 'src/*.h' 'tools/*.cpp' 'tools/*.h' \
  'tests/*.cpp' 'tests/*.h' 'bench/*.cpp' 'bench/*.h' 'fuzz/*.cpp' 'fuzz/*.h')
[ ${#files[@]} -gt 0 ] || { echo "check_format.sh: no files to check" >&2; exit 2; }
if [ "${1:-}" = --fix ]; then
  "$formatter" -i --style=file "${files[@]}"
  echo "formatted ${#files[@]} files"
  exit 0
fi
differ=()
for f in "${files[@]}"; do
  "$formatter" --dry-run -Werror --style=file "$f" >/dev/null 2>&1 || differ+=("$f")
done
if [ ${#differ[@]} -gt 0 ]; then
  echo "format: ${#differ[@]} of ${#files[@]} files differ from .clang-format ($("$formatter" --version)):"
  printf '  %s\n' "${differ[@]}"
  echo "format: see the changes with '$formatter --style=file FILE | diff FILE -'," \
       "or apply them with scripts/check_format.sh --fix"
  exit 1
fi
echo "format: all ${#files[@]} files as .clang-format lays them out"
