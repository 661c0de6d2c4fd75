#!/usr/bin/env bash
# Builds the libFuzzer targets (build-fuzz, clang) and runs the four of them
# side by side for a bounded time from the committed seed corpus in
# fuzz/corpus. Fails loudly on a crash and keeps the input; prints the
# executions of each target. Skips, saying so, where clang's libFuzzer is
# missing.
#   scripts/fuzz.sh [SECONDS]      (default AMBREL_FUZZ_SECONDS or 45)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-${AMBREL_FUZZ_SECONDS:-45}}"
targets=(picture gene_file number_text command_line)
cxx="${AMBREL_FUZZ_CXX:-clang++-14}"

if ! command -v "$cxx" >/dev/null; then
  echo "fuzz: SKIPPED: $cxx is not installed (apt-get install clang-14 libclang-rt-14-dev)"
  exit 0
fi
if ! echo 'extern "C" int LLVMFuzzerTestOneInput(const char*, unsigned long) { return 0; }' |
    "$cxx" -x c++ -fsanitize=fuzzer -o /dev/null - 2>/dev/null; then
  echo "fuzz: SKIPPED: $cxx cannot link libFuzzer (apt-get install libclang-rt-14-dev)"
  exit 0
fi

if [ ! -f build-fuzz/CMakeCache.txt ]; then
  CXX="$cxx" cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DAMBREL_FUZZ=ON >/dev/null
fi
cmake --build build-fuzz -j "${AMBREL_JOBS:-6}" >/dev/null

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS="detect_leaks=0:${ASAN_OPTIONS:-}"
pids=()
for t in "${targets[@]}"; do
  work="build-fuzz/run/$t"
  rm -rf "$work"
  mkdir -p "$work/corpus" "$work/artifacts"
  # New inputs go to the scratch corpus; the committed seeds stay as they are.
  build-fuzz/fuzz/fuzz_"$t" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=4096 \
    -print_final_stats=1 -artifact_prefix="$work/artifacts/" \
    "$work/corpus" "fuzz/corpus/$t" >"$work/log" 2>&1 &
  pids+=($!)
done

failed=0
for i in "${!targets[@]}"; do
  t="${targets[$i]}"
  work="build-fuzz/run/$t"
  status=0
  wait "${pids[$i]}" || status=$?
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$work/log" | grep -o '[0-9]*$' || true)
  # crash-, leak-, oom- and timeout- inputs are faults; slow-unit- ones are not.
  if [ "$status" -ne 0 ] || ls "$work/artifacts/"{crash,leak,oom,timeout}-* >/dev/null 2>&1; then
    failed=1
    echo "fuzz: $t FAILED (exit $status) after ${runs:-?} executions"
    grep -E -A12 'ERROR|runtime error|deadly signal' "$work/log" | head -n 40 || true
    for a in "$work/artifacts/"{crash,leak,oom,timeout}-*; do
      [ -e "$a" ] && echo "fuzz: $t: input kept as $a; once fixed, add it to fuzz/corpus/$t/ as a regression input"
    done
  else
    echo "fuzz: $t: ${runs:-?} executions in ${seconds} s, no crash"
  fi
done
exit "$failed"
