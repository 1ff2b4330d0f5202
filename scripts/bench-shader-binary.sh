#!/usr/bin/env bash
# Scaling benchmark of the shader binary (not a test: nothing here passes
# or fails on time). A generated fragment shader of about N, 2N and 4N
# tokens (functions with locals, uniforms of the interface table, a struct,
# constants) is written into a single-shader binary, validated, unpacked
# and its intermediate decoded, by tests/bench/shader_binary's timer built
# with -O2. RUNS rounds take the three sizes in turn (the order rotating).
# Prints per step and size the median time and the median over the rounds
# of the ratio of its time to the time at the size half as large, with its
# spread (10th to 90th percentile): near 2 when the cost is linear (goal:
# at most 2.2). A run that fails ends the script.
#
# The comparison of reading the cache against compiling the same source
# needs pxc to write and read shader binaries, which comes with the GLSL
# compile to Polyvex; until then this script prints the scaling rows only.
#
# usage: scripts/bench-shader-binary.sh [N]
#   N     tokens of the smallest size (default 15000; the anonymous names are
#         numbered down from the token count in 16 bits, so 4N stays below
#         65536)
#   RUNS  environment: rounds (default 7)
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
N=${1:-15000}
RUNS=${RUNS:-7}
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
BENCH_NAME=bench-shader-binary
# shellcheck source=scripts/bench-lib.sh
source "$ROOT/scripts/bench-lib.sh"

SOURCES="$(ls "$ROOT"/compiler/shaderbinary/*.cpp) $(ls "$ROOT"/compiler/glsl/frontend/support/*.cpp)
  $ROOT/compiler/glsl/frontend/driver/GLSLEntryPoints.cpp $ROOT/compiler/glsl/frontend/lex/TokenCodes.cpp
  $ROOT/platform/srv_um_mivo/SrvDebugPrintf.cpp
  $ROOT/platform/zyt_mivo/HwBinary.cpp $ROOT/platform/zyt_mivo/HwProgram.cpp"
# The back end's context is never asked for; the timer gets stand-ins.
cat >"$WORK/NoContext.cpp" <<'CPP'
#include "kld_polyvex.h"
extern "C" KLDPolyvexContext *KLDPolyvexCreateContext(uint32_t, KLDAllocCallback, KLDFreeCallback,
                                                      void *, KLDMessageCallback, void *, void *,
                                                      void *) { return nullptr; }
extern "C" int KLDPolyvexDestroyContext(KLDPolyvexContext *) { return -1; }
CPP
# shellcheck disable=SC2086
if ! g++ -std=c++17 -O2 -fno-rtti -DPXWRITER_REVISION_STRING='"1207"' \
  -I"$ROOT/compiler" -I"$ROOT/compiler/include" -I"$ROOT/platform/include" \
  "$ROOT/tests/bench/shader_binary/ShaderBinaryScaling.cpp" "$WORK/NoContext.cpp" $SOURCES \
  -o "$WORK/timer" 2>"$WORK/build.log"; then
  cat "$WORK/build.log" >&2
  exit 1
fi

SIZES=("$N" "$((2 * N))" "$((4 * N))")
STEPS=(write validate decode)
for ((round = 0; round < RUNS; round++)); do
  for ((k = 0; k < 3; k++)); do
    i=$(((round + k) % 3))
    if ! "$WORK/timer" "${SIZES[$i]}" >"$WORK/out"; then
      echo "$BENCH_NAME: the timer failed at ${SIZES[$i]} tokens" >&2
      exit 1
    fi
    read -r tokens write validate decode <"$WORK/out"
    echo "$tokens" >"$WORK/tokens-$i"
    echo "$write" >"$WORK/t-write-$i-$round"
    echo "$validate" >"$WORK/t-validate-$i-$round"
    echo "$decode" >"$WORK/t-decode-$i-$round"
  done
done

echo "Shader binary at N, 2N and 4N tokens ($RUNS rounds; ratio = median over the rounds"
echo "of the time over the time at half the size, p10-p90 its spread; goal at most 2.2)"
printf '%-9s %9s %11s %9s %11s\n' step tokens median-ms ratio spread
for step in "${STEPS[@]}"; do
  for i in 0 1 2; do
    cat "$WORK"/t-"$step"-"$i"-* >"$WORK/all"
    med=$(median <"$WORK/all")
    ratio="-" spreadtext="-"
    if ((i > 0)); then
      rm -f "$WORK/ratios"
      for ((round = 0; round < RUNS; round++)); do
        awk -v a="$(cat "$WORK/t-$step-$i-$round")" -v b="$(cat "$WORK/t-$step-$((i - 1))-$round")" \
          'BEGIN { printf "%.4f\n", (b > 0 ? a / b : 0) }' >>"$WORK/ratios"
      done
      ratio=$(median <"$WORK/ratios")
      spreadtext=$(ratio_spread "$WORK/ratios")
    fi
    printf '%-9s %9s %11.3f %9s %11s\n' "$step" "$(cat "$WORK/tokens-$i")" "$med" "$ratio" "$spreadtext"
  done
done
echo "Reading the cache against a fresh compile: not measured yet (pxc has no shader-binary options)."
