#!/usr/bin/env bash
# Builds and runs every test: the normal build, a benchmark smoke run, then the
# whole suite again under AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
jobs=$(nproc 2>/dev/null || echo 2)
export QT_QPA_PLATFORM=offscreen

bash scripts/build.sh build -DCMAKE_BUILD_TYPE=RelWithDebInfo
ctest --test-dir build --output-on-failure -j "$jobs"

# Sweeps on a real one-node Slurm and through GNU Parallel; each says when it skips.
timeout 600 bash tests/tools/sweep_slurm.sh build
timeout 300 bash tests/tools/sweep_parallel.sh build

# Benchmarks are not judged on speed here; a short run proves they still work.
for b in build/bench_*; do
  [ -f "$b" ] && [ -x "$b" ] || continue
  echo "== smoke: $b"
  AMBREL_BENCH_SMOKE=1 "$b" --benchmark_min_time=0.001 > "build/$(basename "$b").smoke.txt" 2>&1 \
    || { cat "build/$(basename "$b").smoke.txt"; exit 1; }
  tail -n 1 "build/$(basename "$b").smoke.txt"
done

# The fuzz targets, each for a bounded time from the committed seed corpus
# (side by side; skipped, saying so, where clang's libFuzzer is missing).
bash scripts/fuzz.sh "${AMBREL_FUZZ_SECONDS:-45}"

if [ "${AMBREL_SKIP_SANITIZE:-0}" != 1 ]; then
  bash scripts/build.sh build-asan -DCMAKE_BUILD_TYPE=Debug -DAMBREL_SANITIZE=ON -DAMBREL_BENCH=OFF
  ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --test-dir build-asan --output-on-failure -j "$jobs"
fi
