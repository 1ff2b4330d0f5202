#!/usr/bin/env bash
# Builds the libFuzzer target of the Vulkan SPIR-V reader
# (tests/fuzz/SpvReader*) with clang-14 -fsanitize=fuzzer,address (and
# UBSan, as the sanitizer build does) and runs it for a while, seeded with
# glslang's modules of the reader tests. The target reads the bytes into a
# module and destroys it; it traps on a failed read without an error.
# Target "parse" runs the same inputs through BILParseStream and
# BILParseStreams with a fixed request of an empty pipeline layout instead;
# target "extract" runs them through BILExtractEntryPoint.
# Keep what it finds, once handled, in tests/fuzz/spirv-reader (README).
#   scripts/fuzz-spirv-read.sh [seconds] [build-dir] [read|parse|extract]
#   (default 120, build-fuzz-spirv, read)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-120}
out=${2:-build-fuzz-spirv}
target=${3:-read}
case "$target" in
  read) fuzzer_name=spirv_reader_fuzzer ;;
  parse) fuzzer_name=spirv_parse_streams_fuzzer ;;
  extract) fuzzer_name=spirv_extract_entry_point_fuzzer ;;
  *) echo "unknown target '$target' (read, parse or extract)" >&2; exit 2 ;;
esac
if [ ! -f "$out/build.ninja" ]; then
  CC=clang-14 CXX=clang++-14 cmake -S . -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DMIVO_SANITIZE=ON -DMIVO_SPIRV_READER_LIBFUZZER=ON \
    -DCMAKE_C_FLAGS=-fsanitize=fuzzer-no-link -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link >/dev/null
fi
# The tree links clang's shared sanitizer runtime, which the tools the
# build runs (and the fuzzer) load from clang's resource folder.
LD_LIBRARY_PATH="$(clang++-14 -print-resource-dir)/lib/linux${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}"
export LD_LIBRARY_PATH
ninja -C "$out" -j"${JOBS:-2}" "$fuzzer_name" spirv_reader_modules
fuzzer=$out/tests/fuzz/$fuzzer_name
mkdir -p "$out/spirv-read-corpus" "$out/spirv-read-artifacts"
# New inputs go to spirv-read-corpus; crashes to spirv-read-artifacts.
ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:allocator_may_return_null=1:verify_asan_link_order=0} \
  "$fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 -max_len=65536 \
  -artifact_prefix="$out/spirv-read-artifacts/" -print_final_stats=1 \
  "$out/spirv-read-corpus" "$out/tests/unit/spirv/reader-shaders" tests/fuzz/spirv-reader
