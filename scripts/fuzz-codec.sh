#!/usr/bin/env bash
# Builds the codec's H.265 SPS parser / bit reader fuzz target with
# clang-14's libFuzzer (plus ASan and UBSan) and runs it for a while. The
# target traps when the parser accepts a unit outside the ranges it promises.
#   scripts/fuzz-codec.sh [seconds]   (default 30)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-30}
out=${FUZZ_OUT:-build-fuzz}
mkdir -p "$out/corpus"
src=mivo_codec/logic_layer/src
fuzz=tests/codec/fuzz
common=(-std=c++17 -I "$src" -I mivo_codec/include -I "$fuzz")
library=("$src/cbs/bitstream.cpp" "$src/cbs/cbs_common.cpp" "$src/cbs/cbs_h265.cpp"
  "$src/logger/logger.cpp" "$src/logger/linux_logger.cpp" "$src/logger/syslog_sink.cpp")
glog=$(pkg-config --cflags --libs libglog)
clang++-14 "${common[@]}" -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  "${library[@]}" "$fuzz/cbs_fuzz_target.cpp" "$fuzz/cbs_fuzzer.cpp" $glog -o "$out/cbs_fuzzer"
# Seeds: valid units (x265's, written ones at the edges of the ranges) and
# units refused for one reason each (zero payloads, over-long ue(v) codes,
# missing escapes, out-of-range elements).
clang++-14 "${common[@]}" -O1 "${library[@]}" "$fuzz/cbs_fuzz_seeds.cpp" "$fuzz/cbs_fuzz_seed_writer.cpp" $glog \
  -o "$out/cbs_fuzz_seed_writer"
"$out/cbs_fuzz_seed_writer" "$out/corpus"
"$out/cbs_fuzzer" -max_total_time="$seconds" -max_len=1024 -print_final_stats=1 "$out/corpus"
