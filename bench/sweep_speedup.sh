#!/usr/bin/env bash
# How much faster a sweep's runs finish on all cores than one after another:
# the same 16 boot runs of 20 000 frames, first on one process, then on J
# processes, timed in one go. Prints "sweep: speedup=S jobs=J" for each J, with
# the load seen and the CPU time spent (equal CPU times mean the runs did not
# slow each other down: a shortfall is then other work on the machine).
# By default J is the cores, then 16: with 16 runs on 15 cores, 15 jobs need
# two rounds where 16 share the cores in one.
# Usage: sweep_speedup.sh [BUILD_DIR [J...]]   (AMBREL_BENCH_SMOKE=1: 500 frames)
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
shift || true
if [ $# -gt 0 ]; then
  job_counts=("$@")
else
  job_counts=("$(nproc)")
  [ "$(nproc)" = 16 ] || job_counts+=(16)
fi
frames=20000
[ "${AMBREL_BENCH_SMOKE:-0}" = 1 ] && frames=500
tmp=$(mktemp -d /tmp/ambrel2-speedup.XXXXXX)
trap 'rm -rf "$tmp"' EXIT

runs=(--seeds 1-16 --preset boot --run "$frames" --clock-ms-per-frame 20)
load() { cut -d' ' -f1-3 /proc/loadavg; }
# Prints "WALL CPU" in seconds for one sweep.
timed() {
  local TIMEFORMAT='%R %U %S' times
  times=$( { time "$build/ambrel2-sweep" --out "$1" "${runs[@]}" "${@:2}" >/dev/null 2>"$1.log"; } 2>&1 ) \
    || { cat "$1.log" >&2; exit 1; }
  awk '{ print $1, $2 + $3 }' <<<"$times"
}
same_summary() {
  diff <(sed 's/,[^,]*$//' "$1/summary.csv") <(sed 's/,[^,]*$//' "$2/summary.csv") >/dev/null \
    || { echo "the sweeps' summaries differ" >&2; exit 1; }
}

echo "load before: $(load) on $(nproc) cores"
read -r one one_cpu <<<"$(timed "$tmp/one" --jobs 1 --threads 1)"
echo "one after another: ${one} s, CPU ${one_cpu} s (load $(load))"
lines=()
for jobs in "${job_counts[@]}"; do
  read -r many many_cpu <<<"$(timed "$tmp/many$jobs" --jobs "$jobs")"
  same_summary "$tmp/one" "$tmp/many$jobs"
  echo "on $jobs processes: ${many} s, CPU ${many_cpu} s (load $(load))"
  lines+=("$(awk -v a="$one" -v b="$many" -v j="$jobs" 'BEGIN { printf "sweep: speedup=%.2f jobs=%d", a / b, j }')")
done
printf '%s\n' "${lines[@]}"
