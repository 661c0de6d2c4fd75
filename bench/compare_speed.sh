#!/usr/bin/env bash
# Runs two builds of ambrel2-sim side by side on the three worlds of the
# one-core speed work, alternating, three times each, and prints the medians
# and their ratio. Both runs of a case must write the same dump and field
# picture, or the script says so and fails.
#   bench/compare_speed.sh BASE_SIM NEW_SIM [REPEATS [NEW_OPTION...]]
# NEW_OPTIONs go to the new build only, before its other options: for
# example `--threads 1` for the one-core comparison (the old build has no
# such option).
# Build both Release, the old one in a worktree of its own, for example
#   git worktree add --detach ../base 8255b05 &&
#   cmake -S ../base -B ../base/build -DCMAKE_BUILD_TYPE=Release &&
#   cmake --build ../base/build --target ambrel2-sim
# Runs alternate, so the machine's other load shows in both columns alike.
# With COMPARE_CPU=N in the environment both builds run pinned to processor N
# (taskset): on a shared machine the medians then vary far less from one
# invocation to the next.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
base="${1:?usage: compare_speed.sh BASE_SIM NEW_SIM [REPEATS]}"
new="${2:?usage: compare_speed.sh BASE_SIM NEW_SIM [REPEATS]}"
repeats="${3:-3}"
shift $(($# < 3 ? $# : 3))
new_options=("$@")
for sim in "$base" "$new"; do
  [ -x "$sim" ] || { echo "compare_speed: not an executable: $sim" >&2; exit 2; }
done

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

declare -A args need
args[default]="--clock-ms-per-frame 20 --preset default --seed 17 --run 800"
need[default]=2.0
args[full]="--clock-ms-per-frame 150 --set eRedAdd=3000,0 --set eRedFuelLoss=0,0 --set eGreenAdd=500,0 --set eGreenFuelLoss=0,0 --run 60"
need[full]=1.3
args[boot]="--clock-ms-per-frame 20 --preset boot --run 20000"
need[boot]=1.5

# One run in a fresh folder with the shipped pictures and no gene file;
# prints its wall time in seconds.
run_once() {
  local sim="$1" case="$2" tag="$3"
  local extra=()
  [ "$tag" = new ] && extra=(${new_options[@]+"${new_options[@]}"})
  local dir="$work/$case-$tag"
  rm -rf "$dir" && mkdir -p "$dir"
  cp "$here"/assets/*.bmp "$dir"/
  local start end
  local pin=()
  [ -n "${COMPARE_CPU:-}" ] && pin=(taskset -c "$COMPARE_CPU")
  start=$(date +%s.%N)
  # shellcheck disable=SC2086
  ${pin[@]+"${pin[@]}"} "$sim" ${extra[@]+"${extra[@]}"} --workdir "$dir" ${args[$case]} --dump "$dir/dump.json" --field "$dir/field.raw" \
    >/dev/null 2>"$dir/stderr" || { echo "compare_speed: $sim failed on $case" >&2; cat "$dir/stderr" >&2; exit 1; }
  end=$(date +%s.%N)
  echo "$start $end" | awk '{printf "%.3f", $2 - $1}'
}

median() { printf '%s\n' "$@" | sort -g | awk '{v[NR]=$1} END {print v[int((NR+1)/2)]}'; }

[ ${#new_options[@]} -gt 0 ] && echo "new build runs with: ${new_options[*]}"
[ -n "${COMPARE_CPU:-}" ] && echo "both builds pinned to processor $COMPARE_CPU"
status=0
# Boot goes first: right after the full world has freed its gigabyte, this
# machine runs the short boot case up to half again as slow, whichever build
# it is, for a while.
for case in boot default full; do
  base_times=() new_times=()
  for ((i = 0; i < repeats; ++i)); do
    base_times+=("$(run_once "$base" "$case" base)")
    new_times+=("$(run_once "$new" "$case" new)")
    if ! cmp -s "$work/$case-base/dump.json" "$work/$case-new/dump.json" ||
       ! cmp -s "$work/$case-base/field.raw" "$work/$case-new/field.raw"; then
      echo "compare_speed: $case: the two builds wrote different outputs" >&2
      status=1
    fi
  done
  b=$(median "${base_times[@]}")
  n=$(median "${new_times[@]}")
  awk -v c="$case" -v b="$b" -v n="$n" -v need="${need[$case]}" -v bs="${base_times[*]}" -v ns="${new_times[*]}" \
    'BEGIN {r = b / n; printf "%-8s base=%.2fs new=%.2fs speedup=%.2fx (goal %.1fx) base-runs=[%s] new-runs=[%s]\n", c, b, n, r, need, bs, ns}'
done
exit $status
