#!/bin/bash
# Builds the GLSL front end's tests and glslpp with AddressSanitizer and
# UBSan (any report ends the run) and runs them: the unit tests with the
# operator, constructor and built-in folding tables, the folding accuracy
# tests, the allocation-failure sweep (with the leak checker), the replays
# of the front end's fuzz targets, the shader binary's tests (a layer over
# the front end, without LLVM too) and its fuzz replays, and the
# constant-folding comparison with glslangValidator, which folds from
# source through the sanitized glslpp.
# The front end links no LLVM, so this build is small.
# usage: scripts/sanitize-glsl-frontend.sh [build-dir]
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${1:-$ROOT/build-glsl-asan}
if [ ! -f "$BUILD/build.ninja" ]; then
  cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMIVO_UNITY_BUILD=ON \
    -DMIVO_SANITIZE=ON >/dev/null
fi
TESTS="unit/glsl/frontend/glsl_frontend_tests unit/glsl/frontend/glsl_folding_accuracy_tests
  unit/glsl/frontend/glsl_builtin_tests unit/glsl/frontend/glsl_allocation_failure_tests
  fuzz/glsl_compile_fuzz_replay_tests fuzz/glsl_pp_fuzz_replay_tests
  unit/shaderbinary/shaderbinary_tests fuzz/shaderbinary_fuzz_replay_tests"
TARGETS=glslpp
for T in $TESTS; do TARGETS="$TARGETS ${T##*/}"; done
# shellcheck disable=SC2086
ninja -C "$BUILD" -j"${JOBS:-3}" $TARGETS
export ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
for T in $TESTS; do
  MIVO_SOURCE_DIR="$ROOT" "$BUILD/tests/$T" --gtest_brief=1
done
status=0
python3 "$ROOT/tests/glslpp_oracle/compare_folding.py" --glslpp "$BUILD/tools/glslpp/glslpp" ||
  status=$?
# 77: glslangValidator is not installed.
[ "$status" = 0 ] || [ "$status" = 77 ]
