#!/bin/bash
# Builds and runs the libFuzzer target of the GLSL compile driver: sources
# to the parse tree, the whole-program checks and a second compile from the
# intermediate. Every build replays the target as the ctest
# glsl_compile_fuzz_replay_tests.
# usage: scripts/fuzz-glsl-compile.sh [seconds] [build-dir]
set -euo pipefail
SECONDS_TO_RUN=${1:-180}
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${2:-$ROOT/build-fuzz-glsl-compile}
mkdir -p "$BUILD/corpus"
bison -Wall -Werror=conflicts-sr -Werror=conflicts-rr \
  -o "$BUILD/GLSLGrammar.cpp" "$ROOT/compiler/glsl/frontend/parse/GLSLGrammar.y"
SOURCES=$(ls "$ROOT"/compiler/glsl/frontend/*/*.cpp)
clang++-14 -std=c++17 -O1 -g -fno-exceptions -fno-rtti -fsanitize=fuzzer,address,undefined \
  -I"$BUILD" -I"$ROOT/compiler" -I"$ROOT/compiler/include" -I"$ROOT/platform/include" \
  -I"$ROOT/compiler/glsl/frontend" \
  "$ROOT/tests/fuzz/GLSLCompileFuzzer.cpp" "$ROOT/tests/fuzz/GLSLCompileFuzzTarget.cpp" \
  "$BUILD/GLSLGrammar.cpp" $SOURCES -o "$BUILD/glsl-compile-fuzzer"
# Seeds: the first byte is the stage (bits 0-2), GLSL ES (bit 3), compile
# only (bit 4) and the uninitialised-use warnings (bit 5); NUL bytes split
# the units.
python3 - "$BUILD/corpus" "$ROOT" <<'PY'
import os, sys
out, root = sys.argv[1], sys.argv[2]
stages = {"vert": 0, "frag": 1, "comp": 2, "geom": 3, "tesc": 4, "tese": 5}
# The oracle's realistic shaders and its one-rule shaders (declarations,
# qualifier sequences and syntax).
for folder in ("shaders", "syntax"):
    shaders = os.path.join(root, "tests/glslpp_oracle", folder)
    for name in sorted(os.listdir(shaders)):
        stage = stages.get(name.rsplit(".", 1)[-1])
        if stage is None:
            continue
        text = open(os.path.join(shaders, name), "rb").read()
        es = 8 if name.startswith("es") or b" es\n" in text[:40] else 0
        for only in (0, 16):
            open("%s/%s-%d" % (out, name, only), "wb").write(bytes([stage | es | only]) + text)
hostile = {
    "parens": "void main() { float a = " + "(" * 12000 + "1.0; }\n",
    "chain": "void main() { float a = " + "a+" * 5000 + "a; }\n",
    "calls": "void main() { " + "f(" * 3000 + ")" * 3000 + "; }\n",
    "decls": "float " + ",".join("v%d" % i for i in range(3000)) + ";\nvoid main() { }\n",
    "recursion": "void f() { main(); }\nvoid main() { f(); }\n",
}
for name, text in hostile.items():
    open("%s/hostile-%s" % (out, name), "wb").write(b"\x00" + text.encode())
PY
cd "$BUILD"
./glsl-compile-fuzzer -max_total_time="$SECONDS_TO_RUN" -rss_limit_mb=2048 -timeout=10 \
  -max_len=16384 corpus
