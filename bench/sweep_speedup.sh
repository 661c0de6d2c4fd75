#!/usr/bin/env bash
# How much faster a sweep's runs finish on all cores than one after another:
# the same 16 boot runs of 20 000 frames, first on one process, then on --jobs
# processes, timed in one go. Prints "sweep: speedup=S jobs=J" and the load seen.
# Usage: sweep_speedup.sh [BUILD_DIR [JOBS]]   (AMBREL_BENCH_SMOKE=1: 500 frames)
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
jobs=${2:-$(nproc)}
frames=20000
[ "${AMBREL_BENCH_SMOKE:-0}" = 1 ] && frames=500
tmp=$(mktemp -d /tmp/ambrel2-speedup.XXXXXX)
trap 'rm -rf "$tmp"' EXIT

runs=(--seeds 1-16 --preset boot --run "$frames" --clock-ms-per-frame 20)
load() { cut -d' ' -f1-3 /proc/loadavg; }
timed() {  # prints the seconds a sweep took
  local start end
  start=$(date +%s.%N)
  "$build/ambrel2-sweep" --out "$1" "${runs[@]}" "${@:2}" >/dev/null 2>"$1.log" || { cat "$1.log" >&2; exit 1; }
  end=$(date +%s.%N)
  awk -v a="$start" -v b="$end" 'BEGIN { print b - a }'
}

echo "load before: $(load) on $(nproc) cores"
one=$(timed "$tmp/one" --jobs 1 --threads 1)
echo "load between: $(load)"
many=$(timed "$tmp/many" --jobs "$jobs")
echo "load after: $(load)"
diff <(sed 's/,[^,]*$//' "$tmp/one/summary.csv") <(sed 's/,[^,]*$//' "$tmp/many/summary.csv") >/dev/null \
  || { echo "the two sweeps' summaries differ" >&2; exit 1; }
printf 'one after another: %.2f s, on %d processes: %.2f s\n' "$one" "$jobs" "$many"
printf 'sweep: speedup=%.2f jobs=%d\n' "$(awk -v a="$one" -v b="$many" 'BEGIN { print a / b }')" "$jobs"
