#!/bin/bash
# Builds the SPIR-V road's tests with AddressSanitizer, UBSan and leak
# detection (any report ends the run) and runs them, with the translation's
# lit tests through the sanitised pxc; with --threads, builds
# them with ThreadSanitizer instead and runs the cases that use threads.
# usage: scripts/sanitize-spirv.sh [--threads] [build-dir]
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
MODE=address
if [ "${1:-}" = "--threads" ]; then
  MODE=thread
  shift
fi
if [ "$MODE" = thread ]; then
  BUILD=${1:-$ROOT/build-spirv-tsan}
  if [ ! -f "$BUILD/build.ninja" ]; then
    cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCMAKE_CXX_FLAGS="-fsanitize=thread" -DCMAKE_C_FLAGS="-fsanitize=thread" \
      -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=thread" >/dev/null
  fi
  ninja -C "$BUILD" -j"${JOBS:-2}" spirv_tests
  export TSAN_OPTIONS=halt_on_error=1
  "$BUILD/tests/unit/spirv/spirv_tests" --gtest_brief=1 --gtest_filter='SpvSerialThreadTest.*:BILInit.*:SpvParseStreamsTest.TwoThreads*:SpvCompileDriverTest.TwoThreads*:BILExtractEntryPointTest.TwoThreads*'
  exit 0
fi
BUILD=${1:-$ROOT/build-spirv-asan}
if [ ! -f "$BUILD/build.ninja" ]; then
  cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMIVO_SANITIZE=ON >/dev/null
fi
ninja -C "$BUILD" -j"${JOBS:-2}" spirv_tests spirv_translate_tests pxc pxopt
export ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
"$BUILD/tests/unit/spirv/spirv_tests" --gtest_brief=1
"$BUILD/tests/unit/spirv/translate/spirv_translate_tests" --gtest_brief=1
# The translation's lit tables, through the sanitised pxc and pxopt (lit
# runs them from the tests' folders, so the paths must be absolute).
TOOLS=$(cd "$BUILD" && pwd)
python3 /usr/lib/llvm-14/build/utils/lit/lit.py -q --param tools_dir="$TOOLS/tools" \
  --param exec_root="$TOOLS/tests/lit" "$ROOT/tests/lit/SpvTranslate"
