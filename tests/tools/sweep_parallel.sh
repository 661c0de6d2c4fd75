#!/usr/bin/env bash
# A sweep's emitted commands run through GNU Parallel, here with a login file
# that names this machine (":"), as a file of ssh logins would name others; the
# collected summary must equal the same sweep run locally.
# Usage: sweep_parallel.sh BUILD_DIR
set -uo pipefail
build=$(cd "${1:-build}" && pwd)
sweep="$build/ambrel2-sweep"

skip() { echo "SKIPPED: GNU Parallel sweep test: $*"; exit 0; }
fail() { echo "FAILED: GNU Parallel sweep test: $*"; exit 1; }
command -v parallel >/dev/null || skip "'parallel' is not installed (scripts/deps.sh installs it)"
parallel --version 2>/dev/null | grep -q 'GNU parallel' || skip "'parallel' is not GNU Parallel"
[ -x "$sweep" ] || fail "$sweep is not built"

tmp=$(mktemp -d /tmp/ambrel2-parallel.XXXXXX)
trap 'rm -rf "$tmp"' EXIT
export HOME="$tmp"  # GNU Parallel keeps its state in ~/.parallel

sweep_args=(--seeds 1-3 --vary eGreenAdd=5,0:10,0 --preset boot --run 1500 --clock-ms-per-frame 20)
"$sweep" --out "$tmp/local" "${sweep_args[@]}" --jobs 3 >"$tmp/local.log" 2>&1 || { cat "$tmp/local.log"; fail "the local sweep failed"; }
"$sweep" --out "$tmp/spread" "${sweep_args[@]}" --emit commands >/dev/null || fail "--emit commands failed"
[ "$(wc -l < "$tmp/spread/commands.txt")" = 6 ] || fail "commands.txt does not hold 6 commands"

echo "4/:" > "$tmp/logins"
timeout 120 parallel --will-cite --halt now,fail=1 --sshloginfile "$tmp/logins" \
  < "$tmp/spread/commands.txt" >"$tmp/parallel.log" 2>&1 || { cat "$tmp/parallel.log"; fail "parallel reported a failed command"; }
"$sweep" --out "$tmp/spread" --collect >/dev/null || fail "--collect found unfinished runs"

without_wall() { sed 's/,[^,]*$//' "$1"; }
diff <(without_wall "$tmp/local/summary.csv") <(without_wall "$tmp/spread/summary.csv") \
  || fail "the summary differs from the local sweep's"
cmp "$tmp/local/best.dna" "$tmp/spread/best.dna" || fail "best.dna differs"
echo "PASSED: GNU Parallel sweep test: 6 commands, the summary equals the local sweep's"
