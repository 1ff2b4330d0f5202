#!/usr/bin/env bash
# Builds the codec's H.265 SPS parser / bit reader fuzz target with
# clang-14's libFuzzer (plus ASan and UBSan) and runs it for a while.
#   scripts/fuzz-codec.sh [seconds]   (default 30)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-30}
out=${FUZZ_OUT:-build-fuzz}
mkdir -p "$out/corpus"
src=mivo_codec/logic_layer/src
clang++-14 -std=c++17 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -I "$src" -I mivo_codec/include -I tests/codec/fuzz \
  "$src/cbs/bitstream.cpp" "$src/cbs/cbs_common.cpp" "$src/cbs/cbs_h265.cpp" \
  "$src/logger/logger.cpp" "$src/logger/linux_logger.cpp" "$src/logger/syslog_sink.cpp" \
  tests/codec/fuzz/cbs_fuzz_target.cpp tests/codec/fuzz/cbs_fuzzer.cpp \
  $(pkg-config --cflags --libs libglog) -o "$out/cbs_fuzzer"
# Seed: the SPS unit that the replay test mutates, with a four- and a three-byte start code.
python3 - "$out/corpus" <<'PY'
import re, sys
text = open("tests/codec/fuzz/cbs_fuzz_replay_test.cpp").read()
block = text[text.index("kSeedSps"):]
block = block[:block.index("};")]
sps = bytes(int(h, 16) for h in re.findall(r"0x([0-9a-f]{2})", block))
open(sys.argv[1] + "/seed_sps", "wb").write(sps)
open(sys.argv[1] + "/seed_sps_short_start", "wb").write(sps[1:])
PY
"$out/cbs_fuzzer" -max_total_time="$seconds" -max_len=512 -print_final_stats=1 "$out/corpus"
