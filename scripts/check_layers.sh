#!/usr/bin/env bash
# Checks that the folders of src/ and tools/ are layers: no #include "..." from
# a lower folder to a higher one, and no cycle among the folders of one layer.
# Usage: check_layers.sh [ROOT]   (the repository root by default)
#        check_layers.sh --self-test
set -euo pipefail

# The layer of every folder, lowest first. tools/* are front ends.
declare -A LAYER=(
  [core]=0
  [world]=1
  [brain]=2 [environment]=2 [display]=2 [persistence]=2 [heredity]=2 [life]=2 [video]=2
  [frame]=3
  [control]=4
  [window]=5 [platform]=5 [app]=5
)
TOOLS_LAYER=5

self_test() {
  local script tmp out status
  script=$(cd "$(dirname "$0")" && pwd)/$(basename "$0")
  tmp=$(mktemp -d)
  trap 'rm -rf "$tmp"' RETURN
  expect() {  # expect STATUS TEXT: runs the check on $tmp, wants that status and text
    status=0
    out=$(bash "$script" "$tmp" 2>&1) || status=$?
    if [ "$status" != "$1" ] || ! grep -qF -- "$2" <<<"$out"; then
      echo "check_layers self-test: wanted status $1 and '$2', got status $status:"
      echo "$out"
      exit 1
    fi
  }
  mkdir -p "$tmp"/src/{core,world,display,heredity,control} "$tmp"/tools/sim
  echo '#include "core/A.h"' >"$tmp/src/world/W.h"
  echo '#include "world/W.h"' >"$tmp/src/display/D.h"
  printf '#include "display/D.h"\n#include "Local.h"\n' >"$tmp/tools/sim/main.cpp"
  : >"$tmp/src/core/A.h"
  expect 0 "layers clean"
  printf '// a core file\n#include "world/W.h"\n' >"$tmp/src/core/A.h"
  expect 1 "src/core/A.h:2"
  : >"$tmp/src/core/A.h"
  echo '#include "display/D.h"' >"$tmp/src/heredity/H.h"
  echo '#include "heredity/H.h"' >>"$tmp/src/display/D.h"
  expect 1 "cycle"
  : >"$tmp/src/heredity/H.h"
  mkdir -p "$tmp/src/newpart"
  : >"$tmp/src/newpart/N.h"
  expect 1 "src/newpart has no layer"
  echo "check_layers self-test: passed"
}

if [ "${1:-}" = --self-test ]; then
  self_test
  exit 0
fi

command -v tsort >/dev/null || { echo "check_layers: tsort (coreutils) is missing"; exit 1; }
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
cd "$root"

failed=0
includes=0
files=0
declare -A EDGE_WHERE=()  # "from to" -> first file:line, for same-layer edges

layer_of() {  # folder name (core, tools/x) -> layer, or "" when unknown
  case $1 in
    tools/*) echo "$TOOLS_LAYER" ;;
    *) echo "${LAYER[$1]:-}" ;;
  esac
}

for dir in src/*/; do
  folder=${dir#src/}
  folder=${folder%/}
  if [ -z "$(layer_of "$folder")" ]; then
    echo "src/$folder has no layer: add it to LAYER in scripts/check_layers.sh"
    failed=1
  fi
done

while IFS= read -r -d '' file; do
  files=$((files + 1))
  case $file in
    src/*) from=${file#src/}; from=${from%%/*} ;;
    tools/*) from=${file#tools/}; from=tools/${from%%/*} ;;
  esac
  from_layer=$(layer_of "$from")
  [ -n "$from_layer" ] || continue
  while IFS=: read -r line text; do
    target=$(sed -E 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"([^"]*)".*/\1/' <<<"$text")
    includes=$((includes + 1))
    # A bare name, or one found beside the file, is the folder's own.
    [[ $target == */* ]] || continue
    [ -e "$(dirname "$file")/$target" ] && continue
    to=${target%%/*}
    to_layer=$(layer_of "$to")
    if [ -z "$to_layer" ]; then
      echo "$file:$line: includes from an unknown folder: $target"
      failed=1
      continue
    fi
    [ "$to" = "$from" ] && continue
    if [ "$to_layer" -gt "$from_layer" ]; then
      echo "$file:$line: $from (layer $from_layer) includes $to (layer $to_layer): $target"
      failed=1
    elif [ "$to_layer" = "$from_layer" ]; then
      [ -n "${EDGE_WHERE["$from $to"]:-}" ] || EDGE_WHERE["$from $to"]="$file:$line"
    fi
  done < <(grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$file" || true)
done < <(find src tools -type f \( -name '*.h' -o -name '*.cpp' \) -print0 2>/dev/null | sort -z)

# Same-layer folders must form an order: tsort names the folders of a loop.
if [ "${#EDGE_WHERE[@]}" -gt 0 ]; then
  loop=$(printf '%s\n' "${!EDGE_WHERE[@]}" | tsort 2>&1 >/dev/null | sed -n 's/^tsort: \([^ :]*\)$/\1/p' || true)
  if [ -n "$loop" ]; then
    echo "cycle among same-layer folders: $(sort -u <<<"$loop" | tr "\n" " ")"
    for edge in "${!EDGE_WHERE[@]}"; do
      read -r a b <<<"$edge"
      if grep -qx "$a" <<<"$loop" && grep -qx "$b" <<<"$loop"; then
        echo "  ${EDGE_WHERE[$edge]}: $a includes $b"
      fi
    done | sort
    failed=1
  fi
fi

if [ "$failed" != 0 ]; then
  echo "check_layers: FAILED"
  exit 1
fi
echo "check_layers: layers clean ($includes includes in $files files; none goes up, no cycle within a layer)"
