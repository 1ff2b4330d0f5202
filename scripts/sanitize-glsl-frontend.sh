#!/bin/bash
# Builds the GLSL front end's tests and glslpp with AddressSanitizer and
# UBSan (any report ends the run) and runs them: the unit tests with the
# operator, constructor and built-in folding tables, the folding accuracy
# tests, and the constant-folding comparison with glslangValidator, which
# folds from source through the sanitized glslpp.
# usage: scripts/sanitize-glsl-frontend.sh [build-dir]
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${1:-$ROOT/build-glsl-asan}
if [ ! -f "$BUILD/build.ninja" ]; then
  cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMIVO_SANITIZE=ON >/dev/null
fi
ninja -C "$BUILD" -j"${JOBS:-3}" glsl_frontend_tests glsl_folding_accuracy_tests glsl_builtin_tests glslpp
export ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
"$BUILD/tests/unit/glsl/frontend/glsl_frontend_tests" --gtest_brief=1
"$BUILD/tests/unit/glsl/frontend/glsl_folding_accuracy_tests" --gtest_brief=1
"$BUILD/tests/unit/glsl/frontend/glsl_builtin_tests" --gtest_brief=1
status=0
python3 "$ROOT/tests/glslpp_oracle/compare_folding.py" --glslpp "$BUILD/tools/glslpp/glslpp" ||
  status=$?
# 77: glslangValidator is not installed.
[ "$status" = 0 ] || [ "$status" = 77 ]
