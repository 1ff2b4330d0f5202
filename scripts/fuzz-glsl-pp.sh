#!/bin/bash
# Builds and runs the libFuzzer target of the GLSL scanner and preprocessor.
# usage: scripts/fuzz-glsl-pp.sh [seconds] [build-dir]
set -euo pipefail
SECONDS_TO_RUN=${1:-180}
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${2:-$ROOT/build-fuzz-glslpp}
mkdir -p "$BUILD/corpus"
# The entry points need the back end; the fuzzer makes its own state.
SOURCES=$(ls "$ROOT"/compiler/glsl/frontend/*.cpp "$ROOT"/compiler/glsl/frontend/preprocessor/*.cpp |
  grep -v GLSLEntryPoints)
clang++-14 -std=c++17 -O1 -g -fno-exceptions -fno-rtti -fsanitize=fuzzer,address,undefined \
  -I"$ROOT/compiler" -I"$ROOT/compiler/include" -I"$ROOT/platform/include" \
  "$ROOT/tests/fuzz/GLSLPreprocessorFuzzer.cpp" $SOURCES \
  -o "$BUILD/glsl-pp-fuzzer"
# Seed the corpus with a few shaders.
printf '\x00#version 330\n#define F(x) x*x\n#if defined(F) && 1\nvoid main(){float a=F(2.0);}\n#endif\n' > "$BUILD/corpus/seed1"
printf '\x01#version 310 es\n#extension GL_EXT_geometry_shader : enable\n#line 5 2\nprecision mediump float;\n' > "$BUILD/corpus/seed2"
printf '\x02#pragma STDGL invariant(all)\n#define A(a,b) a##b\nA(x,y) __LINE__ __FILE__\n' > "$BUILD/corpus/seed3"
cd "$BUILD"
./glsl-pp-fuzzer -max_total_time="$SECONDS_TO_RUN" -rss_limit_mb=2048 -timeout=10 \
  -max_len=4096 corpus
