#!/usr/bin/env bash
# Builds the libFuzzer target of the whole Vulkan compile
# (tests/fuzz/SpvCompileFuzz*) with clang-14 -fsanitize=fuzzer,address (and
# UBSan, as the sanitizer build does) and runs it for a while, seeded with
# the sweep's modules: glslang's modules of the reader tests and the
# held-out shaders. Each input is compiled as a driver would, with a
# pipeline layout made from the module's own decorations; the target traps
# on a refusal without a message or a program whose instruction list is
# not whole. Keep what it finds, once handled, in tests/fuzz/spirv-compile
# (README).
#   scripts/fuzz-spirv-compile.sh [seconds] [build-dir]
#   (default 300, build-fuzz-spirv-compile)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-300}
out=${2:-build-fuzz-spirv-compile}
if [ ! -f "$out/build.ninja" ]; then
  CC=clang-14 CXX=clang++-14 cmake -S . -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DMIVO_SANITIZE=ON -DMIVO_SPIRV_COMPILE_LIBFUZZER=ON -DMIVO_UNITY_BUILD=ON \
    -DCMAKE_C_FLAGS=-fsanitize=fuzzer-no-link -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link >/dev/null
fi
# The tree links clang's shared sanitizer runtime, which the tools the
# build runs (and the fuzzer) load from clang's resource folder.
LD_LIBRARY_PATH="$(clang++-14 -print-resource-dir)/lib/linux${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}"
export LD_LIBRARY_PATH
ninja -C "$out" -j"${JOBS:-2}" spirv_compile_fuzzer spirv_reader_modules
fuzzer=$out/tests/fuzz/spirv_compile_fuzzer
mkdir -p "$out/spirv-compile-corpus" "$out/spirv-compile-artifacts"
# New inputs go to spirv-compile-corpus; crashes to spirv-compile-artifacts.
ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:allocator_may_return_null=1:verify_asan_link_order=0} \
  "$fuzzer" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=4096 -max_len=65536 \
  -artifact_prefix="$out/spirv-compile-artifacts/" -print_final_stats=1 \
  "$out/spirv-compile-corpus" "$out/tests/unit/spirv/reader-shaders" \
  "$out/tests/unit/spirv/held-out-shaders" tests/fuzz/spirv-compile
