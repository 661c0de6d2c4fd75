#!/usr/bin/env bash
# Builds and runs every test: the normal build, a benchmark smoke run, then the
# whole suite again under AddressSanitizer and UndefinedBehaviorSanitizer, and
# the worker threads under ThreadSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh

# The folders are layers: no include goes up, no cycle within a layer (seconds).
bash scripts/check_layers.sh --self-test
bash scripts/check_layers.sh
jobs="${AMBREL_JOBS:-$(nproc 2>/dev/null || echo 2)}"
export QT_QPA_PLATFORM=offscreen

# The layout of the sources: reported here, but failing the run only at the
# end, so that one misplaced brace does not hide the tests' results.
echo "== format: clang-format --dry-run -Werror over src/ tools/ tests/ bench/ fuzz/"
format_status=0
timeout 300 bash scripts/check_format.sh || format_status=$?

bash scripts/build.sh build -DCMAKE_BUILD_TYPE=RelWithDebInfo
ctest --test-dir build --output-on-failure -j "$jobs"

# The build without Qt (build-noqt): engine, control model, runner and sweep,
# and every test that needs no Qt; tests that read or write pictures through
# Qt report themselves as skipped.
echo "== no-Qt build: -DAMBREL_WITH_QT=OFF in build-noqt"
timeout 900 bash scripts/build.sh build-noqt -DCMAKE_BUILD_TYPE=RelWithDebInfo -DAMBREL_WITH_QT=OFF
grep -qx 'AMBREL_WITH_QT:BOOL=OFF' build-noqt/CMakeCache.txt \
  || { echo "== no-Qt build: build-noqt was configured with Qt; remove it"; exit 1; }
noqt_status=0
timeout 600 ctest --test-dir build-noqt --output-on-failure -j "$jobs" >build-noqt/ctest.log 2>&1 \
  || noqt_status=$?
grep -E '\*\*\*Skipped' build-noqt/ctest.log | sed -E 's/^.*Test +#[0-9]+: ([^ ]+).*$/   skipped: \1/' || true
if [ "$noqt_status" -ne 0 ]; then
  tail -n 60 build-noqt/ctest.log
  echo "== no-Qt build: FAILED (status $noqt_status; the whole log is build-noqt/ctest.log)"
  exit 1
fi
echo "== no-Qt build: $(grep -E '^[0-9]+% tests passed' build-noqt/ctest.log)," \
     "$(grep -c '\*\*\*Skipped' build-noqt/ctest.log) of them skipped as needing Qt"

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

# Worker threads under ThreadSanitizer (build-tsan): the thread tests, the
# crowd history at 3 and 8 threads (64 threads run in the other builds; under
# the sanitizer they took four minutes), and a short run of a full world
# (100 001 records) at 8 threads. Each step is bounded; any report fails.
if [ "${AMBREL_SKIP_TSAN:-0}" = 1 ]; then
  echo "== tsan: SKIPPED (AMBREL_SKIP_TSAN=1)"
else
  if [ ! -f build-tsan/CMakeCache.txt ]; then
    cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DAMBREL_TSAN=ON -DAMBREL_BENCH=OFF
  fi
  cmake --build build-tsan -j "$jobs" --target ambrel2-sim workers_test best_scan_test history_test \
    video_test video_loader_test
  export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1"
  echo "== tsan: thread tests"
  timeout 300 build-tsan/workers_test
  timeout 300 build-tsan/best_scan_test
  # The video writer's encoder thread, in the video library loaded on demand.
  timeout 300 build-tsan/video_test
  timeout 300 build-tsan/video_loader_test
  timeout 600 build-tsan/history_test --gtest_filter='*h_crowd_t3:*h_crowd_t8'
  echo "== tsan: full world at 8 threads"
  full=$(mktemp -d)
  sim="$(pwd)/build-tsan/ambrel2-sim"
  cp assets/*.bmp "$full"/
  (cd "$full" && timeout 900 "$sim" --threads 8 --clock-ms-per-frame 150 \
    --set eRedAdd=5000,0 --set eRedFuelLoss=0,0 --set eGreenAdd=500,0 --set eGreenFuelLoss=0,0 \
    --run 22 --dump dump.json)
  grep -q '"LiveCount": *100001' "$full/dump.json" \
    || { echo "tsan: the full-world run did not fill the store"; exit 1; }
  rm -rf "$full"
fi

if [ "$format_status" -ne 0 ]; then
  echo "== format: FAILED (see the list at the start; scripts/check_format.sh --fix applies it)"
  exit "$format_status"
fi
