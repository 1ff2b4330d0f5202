#!/bin/bash
# Builds and runs the libFuzzer target of the shader-binary readers:
# validation, the general-information and program-data readers and the
# decoding of every shader's intermediate, over binaries from the writer.
# Every build replays the target as the ctest shaderbinary_fuzz_replay_tests.
# usage: scripts/fuzz-shader-binary.sh [seconds] [build-dir]
set -euo pipefail
SECONDS_TO_RUN=${1:-120}
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${2:-$ROOT/build-fuzz-shader-binary}
mkdir -p "$BUILD/corpus"
SOURCES="$(ls "$ROOT"/compiler/shaderbinary/*.cpp) $(ls "$ROOT"/compiler/glsl/frontend/support/*.cpp)
  $ROOT/compiler/glsl/frontend/driver/GLSLEntryPoints.cpp $ROOT/compiler/glsl/frontend/lex/TokenCodes.cpp
  $ROOT/platform/srv_um_mivo/SrvDebugPrintf.cpp"
clang++-14 -std=c++17 -O1 -g -fno-rtti -fsanitize=fuzzer,address,undefined \
  -DPXWRITER_REVISION_STRING='"1207"' \
  -I"$ROOT/compiler" -I"$ROOT/compiler/include" -I"$ROOT/platform/include" -I"$ROOT/tests/fuzz" \
  "$ROOT/tests/fuzz/ShaderBinaryFuzzer.cpp" "$ROOT/tests/fuzz/ShaderBinaryFuzzTarget.cpp" \
  $SOURCES -o "$BUILD/shader-binary-fuzzer"
# The seeds: binaries from the writer, written by the fuzzer itself.
MIVO_WRITE_SEEDS="$BUILD/corpus" "$BUILD/shader-binary-fuzzer" -runs=0 "$BUILD/corpus"
cd "$BUILD"
./shader-binary-fuzzer -max_total_time="$SECONDS_TO_RUN" -rss_limit_mb=2048 -timeout=10 \
  -max_len=8192 corpus
