#!/usr/bin/env bash
# Holds a world at the store's cap for a number of minutes and samples the
# runner's resident memory; fails when memory grows once the cap is reached.
# Not part of CI (it runs for minutes and needs about 1 GB).
#
#   scripts/soak.sh [MINUTES] [EXTRA RUNNER ARGUMENTS...]
#
# Environment: SOAK_SIM (runner, default build/ambrel2-sim), SOAK_INTERVAL
# (seconds between samples, default 5), SOAK_TOLERANCE_KB (growth allowed
# over the first sample at the cap, default 8192), SOAK_GREEN_ADD and
# SOAK_RED_ADD (inflows, default 1000 each).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
minutes="${1:-10}"
shift || true
sim="${SOAK_SIM:-$root/build/ambrel2-sim}"
interval="${SOAK_INTERVAL:-5}"
tolerance="${SOAK_TOLERANCE_KB:-8192}"
world_args=(--clock-ms-per-frame 40
  --set "eGreenAdd=${SOAK_GREEN_ADD:-1000}" --set "eRedAdd=${SOAK_RED_ADD:-1000}"
  --set eGreenFuelLoss=0 --set eRedFuelLoss=0 "$@")
# Into a file the progress is a line every 10 s (or every tenth of the run).
total_frames=100000
cap_frames=300

[ -x "$sim" ] || { echo "soak: no runner at $sim (build first)" >&2; exit 2; }
work=$(mktemp -d /tmp/ambrel2-soak.XXXXXX)
pid=""
cleanup() {
  if [ -n "$pid" ]; then kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
cp "$root"/assets/*.bmp "$work"/

echo "soak: checking that the world reaches the cap within $cap_frames frames"
"$sim" --workdir "$work" "${world_args[@]}" --run "$cap_frames" --dump "$work/probe.json" 2>"$work/probe.err" \
  || { cat "$work/probe.err"; echo "soak: the probe run failed" >&2; exit 1; }
live=$(grep -m1 '"LiveCount"' "$work/probe.json" | tr -dc '0-9')
echo "soak: LiveCount after $cap_frames frames: $live"
[ "$live" = 100001 ] || { echo "soak: FAIL: the world is not at the cap (LiveCount $live)" >&2; exit 1; }

"$sim" --workdir "$work" "${world_args[@]}" --progress --run "$total_frames" 2>"$work/run.err" &
pid=$!

frames_done() {  # the last count of the progress lines ("frame N of M"), empty before the first
  { grep -o 'frame [0-9]* of' "$work/run.err" || true; } | tail -n 1 | tr -dc '0-9'
}
rss_kb() { awk '/^VmRSS:/ {print $2}' "/proc/$pid/status" 2>/dev/null; }

end=$(( $(date +%s) + minutes * 60 ))
baseline=""; max=0; last=0; samples=0; start_cap=""
printf 'soak: %-8s %-10s %s\n' seconds frames rss_kb
while [ "$(date +%s)" -lt "$end" ]; do
  sleep "$interval"
  kill -0 "$pid" 2>/dev/null || { cat "$work/run.err"; echo "soak: FAIL: the runner ended early" >&2; exit 1; }
  rss=$(rss_kb); frames=$(frames_done); frames=${frames:-0}
  printf 'soak: %-8s %-10s %s\n' "$(( $(date +%s) - end + minutes * 60 ))" "$frames" "$rss"
  [ "$frames" -ge "$cap_frames" ] || continue
  if [ -z "$baseline" ]; then baseline=$rss; start_cap=$(date +%s); fi
  samples=$((samples + 1)); last=$rss
  [ "$rss" -gt "$max" ] && max=$rss
done
frames=$(frames_done)
[ -n "$baseline" ] || { echo "soak: FAIL: the cap was never reached in $minutes minutes" >&2; exit 1; }
held=$(( $(date +%s) - start_cap ))
echo "soak: at the cap for ${held} s, $samples samples, frames run ${frames:-?}"
echo "soak: RSS first at the cap ${baseline} kB, highest ${max} kB, last ${last} kB, growth $((max - baseline)) kB"
if [ $((max - baseline)) -gt "$tolerance" ]; then
  echo "soak: FAIL: memory grew by $((max - baseline)) kB at the cap (allowed $tolerance kB)" >&2
  exit 1
fi
echo "soak: PASS: memory held flat at the cap"
