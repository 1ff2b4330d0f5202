#!/bin/bash
# Builds and runs the libFuzzer target of the GLSL scanner and preprocessor.
# Every build replays the target as the ctest glsl_pp_fuzz_replay_tests.
# usage: scripts/fuzz-glsl-pp.sh [seconds] [build-dir]
set -euo pipefail
SECONDS_TO_RUN=${1:-180}
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${2:-$ROOT/build-fuzz-glslpp}
mkdir -p "$BUILD/corpus"
# The fuzzer makes its own state and stubs the back end. The parser's
# grammar is generated, as in the build.
bison -Wall -Werror=conflicts-sr -Werror=conflicts-rr \
  -o "$BUILD/GLSLGrammar.cpp" "$ROOT/compiler/glsl/frontend/parse/GLSLGrammar.y"
SOURCES=$(ls "$ROOT"/compiler/glsl/frontend/*/*.cpp)
clang++-14 -std=c++17 -O1 -g -fno-exceptions -fno-rtti -fsanitize=fuzzer,address,undefined \
  -I"$BUILD" -I"$ROOT/compiler" -I"$ROOT/compiler/include" -I"$ROOT/platform/include" \
  -I"$ROOT/compiler/glsl/frontend" \
  "$ROOT/tests/fuzz/GLSLPreprocessorFuzzer.cpp" \
  "$ROOT/tests/fuzz/GLSLPreprocessorFuzzTarget.cpp" "$BUILD/GLSLGrammar.cpp" $SOURCES \
  -o "$BUILD/glsl-pp-fuzzer"
# Seed the corpus with a few shaders.
printf '\x00#version 330\n#define F(x) x*x\n#if defined(F) && 1\nvoid main(){float a=F(2.0);}\n#endif\n' > "$BUILD/corpus/seed1"
printf '\x01#version 310 es\n#extension GL_EXT_geometry_shader : enable\n#line 5 2\nprecision mediump float;\n' > "$BUILD/corpus/seed2"
printf '\x02#pragma STDGL invariant(all)\n#define A(a,b) a##b\nA(x,y) __LINE__ __FILE__\n' > "$BUILD/corpus/seed3"
# The hostile shapes of scripts/bench-glsl-pp-scaling.sh, small: each once
# cost time or memory that grew faster than the source.
python3 - "$BUILD/corpus" <<'EOF'
import sys
out = sys.argv[1]
shapes = {
    "defines": "".join("#define M%d %d\n" % (i, i) for i in range(150))
    + "".join("M%d\n" % i for i in range(150)),
    "redefine": "#define A 1\n#undef A\n" * 150 + "A\n",
    "chain": "#define M0 x\n"
    + "".join("#define M%d M%d\n" % (i, i - 1) for i in range(1, 200))
    + "M199\n" * 4,
    "unclosed": "#define F(x) x\n" + "F(\n" * 600 + "#define G 1\nF(G)\n",
    "unclosed-body": "#define F(x) x\n#define H F(\n" + "H\n" * 600,
    "params": "#define F(" + ",".join("p%d" % i for i in range(700)) + ") p0 p699\n",
    "braces": "{\n" * 1000 + "}\n" * 1000,
    "parens": "(" * 3000,
    "line": "#version 330\n#line (-5)\n#line 4294967294\nx\ny\n#line 1 (2-3)\n",
}
for name, text in shapes.items():
    # The first byte: bit 0 selects GLSL ES, bit 1 the dump.
    open("%s/hostile-%s" % (out, name), "wb").write(b"\x02" + text.encode())
EOF
cd "$BUILD"
./glsl-pp-fuzzer -max_total_time="$SECONDS_TO_RUN" -rss_limit_mb=2048 -timeout=10 \
  -max_len=4096 corpus
