#!/bin/bash
# Builds the concurrent-compile test (GLSL and OpenCL compiles from eight
# threads, each result against the one-thread result) with ThreadSanitizer
# and runs it; any report ends the run.
# usage: scripts/sanitize-threads.sh [build-dir]
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${1:-$ROOT/build-tsan}
if [ ! -f "$BUILD/build.ninja" ]; then
  cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DMIVO_UNITY_BUILD=ON -DMIVO_SANITIZE_THREADS=ON >/dev/null
fi
ninja -C "$BUILD" -j"${JOBS:-2}" concurrent_compile_tests
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1"
"$BUILD/tests/concurrency/concurrent_compile_tests" --gtest_brief=1
