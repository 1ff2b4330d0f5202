#!/usr/bin/env bash
# Builds the libFuzzer target of the OpenCL compile (tests/fuzz/OCLCompile*)
# with clang-14 -fsanitize=fuzzer,address (and UBSan, as the sanitizer build
# does) and runs it for a while over a seed corpus of the realistic kernels
# in tests/bench/ocl_kernels and small programs for each path of the driver.
# The target traps on an undocumented status, on a failure that leaves no log
# or changes the caller's record, and on stored bitcode that does not verify.
# Only our code carries coverage counters: Debian's LLVM and clang do not.
#   scripts/fuzz-ocl.sh [seconds] [build-dir]   (default 120, build-fuzz-ocl)
# JOBS sets the build's parallel jobs (default 4).
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-120}
out=${2:-build-fuzz-ocl}
if [ ! -f "$out/build.ninja" ]; then
  CC=clang-14 CXX=clang++-14 cmake -S . -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DMIVO_UNITY_BUILD=ON \
    -DMIVO_SANITIZE=ON -DMIVO_OCL_LIBFUZZER=ON \
    -DCMAKE_C_FLAGS=-fsanitize=fuzzer-no-link -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link >/dev/null
fi
ninja -C "$out" -j"${JOBS:-4}" ocl_compile_fuzzer ocl_compile_fuzz_seed_writer
fuzzer=$out/tests/fuzz/ocl_compile_fuzzer
rm -rf "$out/ocl-seeds"
mkdir -p "$out/ocl-seeds" "$out/ocl-corpus" "$out/ocl-artifacts"
"$out/tests/fuzz/ocl_compile_fuzz_seed_writer" tests/bench/ocl_kernels "$out/ocl-seeds"
# New inputs go to ocl-corpus; crashes to ocl-artifacts. A clang compile takes
# milliseconds, so the timeout is generous; inputs stay below 16 KiB.
# The shared sanitizer runtime (clang's -shared-libsan) is loaded by the
# fuzzer's own dependencies, not as its first library: that is sound here.
ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:allocator_may_return_null=1:verify_asan_link_order=0} \
  "$fuzzer" -max_total_time="$seconds" -timeout=30 -rss_limit_mb=4096 -max_len=16384 \
  -artifact_prefix="$out/ocl-artifacts/" -print_final_stats=1 "$out/ocl-corpus" "$out/ocl-seeds"
