#!/bin/bash
# Builds and runs the libFuzzer targets of the shader binary: one over
# validation, the general-information, program-data and compiled-shader
# readers and the decoding of every intermediate; one over the updates and
# the removal of linked programs with the binary as the old one. Both start
# from binaries of our writer. Every build replays them as the ctest
# shaderbinary_fuzz_replay_tests.
# usage: scripts/fuzz-shader-binary.sh [seconds per target] [build-dir]
set -euo pipefail
SECONDS_TO_RUN=${1:-120}
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${2:-$ROOT/build-fuzz-shader-binary}
SOURCES="$(ls "$ROOT"/compiler/shaderbinary/*.cpp) $(ls "$ROOT"/compiler/glsl/frontend/support/*.cpp)
  $ROOT/compiler/glsl/frontend/driver/GLSLEntryPoints.cpp $ROOT/compiler/glsl/frontend/lex/TokenCodes.cpp
  $ROOT/platform/srv_um_mivo/SrvDebugPrintf.cpp
  $ROOT/platform/zyt_mivo/HwBinary.cpp $ROOT/platform/zyt_mivo/HwProgram.cpp
  $ROOT/tests/fuzz/ShaderBinaryFuzzSupport.cpp $ROOT/tests/fuzz/ShaderBinaryFuzzTarget.cpp
  $ROOT/tests/fuzz/ShaderBinaryUpdateFuzzTarget.cpp"
for TARGET in ShaderBinaryFuzzer:shader-binary-fuzzer ShaderBinaryUpdateFuzzer:shader-binary-update-fuzzer; do
  MAIN=${TARGET%%:*}
  NAME=${TARGET##*:}
  mkdir -p "$BUILD/$NAME-corpus"
  clang++-14 -std=c++17 -O1 -g -fno-rtti -fsanitize=fuzzer,address,undefined \
    -fno-sanitize-recover=undefined -DPXWRITER_REVISION_STRING='"1209"' \
    -I"$ROOT/compiler" -I"$ROOT/compiler/include" -I"$ROOT/platform/include" -I"$ROOT/tests/fuzz" \
    "$ROOT/tests/fuzz/$MAIN.cpp" $SOURCES -o "$BUILD/$NAME"
  # The seeds: binaries from the writer, written by the fuzzer itself.
  MIVO_WRITE_SEEDS="$BUILD/$NAME-corpus" "$BUILD/$NAME" -runs=0 "$BUILD/$NAME-corpus"
  (cd "$BUILD" && "./$NAME" -max_total_time="$SECONDS_TO_RUN" -rss_limit_mb=2048 -timeout=10 \
    -max_len=16384 "$NAME-corpus")
done
