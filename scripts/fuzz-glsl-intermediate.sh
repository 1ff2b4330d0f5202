#!/usr/bin/env bash
# Builds the libFuzzer target of the GLSL intermediate's reader
# (tests/fuzz/GLSLIntermediate*: a damaged module part read back by a
# compile from the intermediate's tokens) with clang-14
# -fsanitize=fuzzer,address (and UBSan, as the sanitizer build does) and
# runs it for a while over real images of the same build. The target traps
# on a failure the log does not explain, on a module that fails the verifier
# and on a compile that replaced or changed the supplied record. Every build
# replays it as the ctest glsl_intermediate_fuzz_replay_tests; copy a
# finding to tests/fuzz/glsl-intermediate/<name>.bin to keep it there.
#   scripts/fuzz-glsl-intermediate.sh [seconds] [build-dir]
#   (default 180, build-fuzz-glsl-intermediate)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-180}
out=${2:-build-fuzz-glsl-intermediate}
if [ ! -f "$out/build.ninja" ]; then
  CC=clang-14 CXX=clang++-14 cmake -S . -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DMIVO_SANITIZE=ON -DMIVO_GLSL_INTERMEDIATE_LIBFUZZER=ON \
    -DCMAKE_C_FLAGS=-fsanitize=fuzzer-no-link -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link >/dev/null
fi
# The tree links clang's shared sanitizer runtime, which the tools the
# build runs (and the fuzzer) load from clang's resource folder.
LD_LIBRARY_PATH="$(clang++-14 -print-resource-dir)/lib/linux${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}"
export LD_LIBRARY_PATH
ninja -C "$out" -j3 glsl_intermediate_fuzzer glsl_intermediate_fuzz_seed_writer
dir=$out/tests/fuzz
# The seeds bind to the build that wrote them: made anew every run.
rm -rf "$out/intermediate-seeds"
mkdir -p "$out/intermediate-seeds" "$out/intermediate-corpus" "$out/intermediate-artifacts"
"$dir/glsl_intermediate_fuzz_seed_writer" "$out/intermediate-seeds"
ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:allocator_may_return_null=1:verify_asan_link_order=0} \
  "$dir/glsl_intermediate_fuzzer" -max_total_time="$seconds" -timeout=30 -rss_limit_mb=4096 \
  -max_len=65536 -artifact_prefix="$out/intermediate-artifacts/" -print_final_stats=1 \
  "$out/intermediate-corpus" "$out/intermediate-seeds"
