#!/usr/bin/env bash
# Builds the libFuzzer target of the SPIR-V build (tests/fuzz/OCLSPIRVBuild*)
# with clang-14 -fsanitize=fuzzer,address (and UBSan, as the sanitizer build
# does) and runs it for a while, seeded with the llvm-spirv-14 modules in
# tests/fuzz/spirv. The target traps on an undocumented status, a failure
# without a log, a failed finalisation status other than 2, and a
# specialisation-constant query that does not return 0.
# Debian's SPIR-V translator still ends the process on some well-formed but
# unusual modules (README); such artifacts are known gaps, not our faults.
#   scripts/fuzz-ocl-spirv.sh [seconds] [build-dir]   (default 120, build-fuzz-ocl)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-120}
out=${2:-build-fuzz-ocl}
if [ ! -f "$out/build.ninja" ]; then
  CC=clang-14 CXX=clang++-14 cmake -S . -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DMIVO_SANITIZE=ON -DMIVO_OCL_LIBFUZZER=ON \
    -DCMAKE_C_FLAGS=-fsanitize=fuzzer-no-link -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link >/dev/null
fi
ninja -C "$out" ocl_spirv_build_fuzzer
fuzzer=$out/tests/fuzz/ocl_spirv_build_fuzzer
mkdir -p "$out/spirv-build-corpus" "$out/spirv-build-artifacts"
# New inputs go to spirv-build-corpus; crashes to spirv-build-artifacts.
ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:allocator_may_return_null=1} \
  "$fuzzer" -max_total_time="$seconds" -timeout=60 -rss_limit_mb=4096 -max_len=65536 \
  -artifact_prefix="$out/spirv-build-artifacts/" -print_final_stats=1 \
  "$out/spirv-build-corpus" tests/fuzz/spirv
