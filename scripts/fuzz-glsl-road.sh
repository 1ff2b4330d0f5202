#!/usr/bin/env bash
# Builds the libFuzzer target of the whole GLSL road (tests/fuzz/GLSLRoad*:
# the GLSL compile fuzz target with the IR generation registered and every
# compile going past the front end) with clang-14
# -fsanitize=fuzzer,address (and UBSan, as the sanitizer build does) and
# runs it for a while over the oracle's shaders and the replay test's seeds.
# The target traps on a failure the log does not explain and on a module
# that fails the verifier at any point of the module driver. Every build
# replays it as the ctest glsl_road_fuzz_replay_tests.
#   scripts/fuzz-glsl-road.sh [seconds] [build-dir]   (default 180, build-fuzz-glsl-road)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-180}
out=${2:-build-fuzz-glsl-road}
if [ ! -f "$out/build.ninja" ]; then
  CC=clang-14 CXX=clang++-14 cmake -S . -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DMIVO_SANITIZE=ON -DMIVO_GLSL_ROAD_LIBFUZZER=ON \
    -DCMAKE_C_FLAGS=-fsanitize=fuzzer-no-link -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link >/dev/null
fi
ninja -C "$out" -j3 glsl_road_fuzzer
fuzzer=$out/tests/fuzz/glsl_road_fuzzer
rm -rf "$out/road-seeds"
mkdir -p "$out/road-seeds" "$out/road-corpus" "$out/road-artifacts"
# Seeds: the first byte is the stage (bits 0-2) and GLSL ES (bit 3).
python3 - "$out/road-seeds" <<'PY'
import os, sys
out = sys.argv[1]
stages = {"vert": 0, "frag": 1, "comp": 2, "geom": 3, "tesc": 4, "tese": 5}
for folder in ("tests/glslpp_oracle/shaders", "tests/bench/glsl_codegen_shaders"):
    for name in sorted(os.listdir(folder)):
        stage = stages.get(name.rsplit(".", 1)[-1])
        if stage is None:
            continue
        text = open(os.path.join(folder, name), "rb").read()
        es = 8 if name.startswith("es") or b" es\n" in text[:40] else 0
        open(os.path.join(out, name), "wb").write(bytes([stage | es]) + text)
PY
ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:allocator_may_return_null=1} \
  "$fuzzer" -max_total_time="$seconds" -timeout=30 -rss_limit_mb=4096 -max_len=16384 \
  -artifact_prefix="$out/road-artifacts/" -print_final_stats=1 "$out/road-corpus" "$out/road-seeds"
