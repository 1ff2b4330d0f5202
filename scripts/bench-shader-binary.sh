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
# Then the point of the cache: for each shader of SHADERS (realistic
# vertex, fragment and compute shaders), reading its program back from its
# shader binary (validation, unpacking and decoding the intermediate:
# pxc --binary-in) against compiling the same source afresh
# (GLSLCompileToPolyvex: pxc on the source), each timed inside pxc
# (--time-binary) so that the process start is left out. CACHE_RUNS pairs
# of fresh processes, the two in turn (the one going first alternating):
# the median of each side, the median of the pairs' ratios (read over
# compile) and their spread (10th to 90th percentile). Goal: at most 0.1.
#
# usage: scripts/bench-shader-binary.sh [N]
#   N     tokens of the smallest size (default 15000; the anonymous names are
#         numbered down from the token count in 16 bits, so 4N stays below
#         65536)
#   RUNS  environment: rounds (default 7)
#   CACHE_RUNS, SHADERS, PXC, BUILD_DIR  environment: pairs of the cache
#         rows (default 10), their shaders (tests/bench/shader_binary/shaders),
#         the pxc to run (default: BUILD_DIR's, build-bench-glsl, configured
#         as a release tree and built when missing)
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
N=${1:-15000}
RUNS=${RUNS:-7}
CACHE_RUNS=${CACHE_RUNS:-10}
SHADERS=${SHADERS:-$ROOT/tests/bench/shader_binary/shaders}
BUILD_DIR=${BUILD_DIR:-$ROOT/build-bench-glsl}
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
if ! g++ -std=c++17 -O2 -fno-rtti -DPXWRITER_REVISION_STRING='"1209"' \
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

if [ -z "${PXC:-}" ]; then
  if [ ! -f "$BUILD_DIR/build.ninja" ]; then
    cmake -S "$ROOT" -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
  fi
  ninja -C "$BUILD_DIR" -j4 pxc >/dev/null
  PXC=$BUILD_DIR/tools/pxc/pxc
fi

# timed OUT LABEL COMMAND...: one fresh process; appends the time pxc
# reports after LABEL ("compiled in", "read back in") to OUT. A failing
# run, or one that reports no time, ends the script.
timed() {
  local out=$1 label=$2
  shift 2
  if ! "$@" >/dev/null 2>"$WORK/stderr"; then
    echo "$BENCH_NAME: failed: $*" >&2
    head -c 2000 "$WORK/stderr" >&2
    exit 1
  fi
  if ! sed -n "s/^pxc: $label \([0-9.]*\) ms$/\1/p" "$WORK/stderr" | grep . >>"$out"; then
    echo "$BENCH_NAME: no time reported: $*" >&2
    exit 1
  fi
}

echo
echo "Reading the cache against a fresh compile ($CACHE_RUNS pairs in turn; ratio = median of"
echo "the pairs' read time over compile time, p10-p90 its spread; goal at most 0.1)"
printf '%-16s %8s %11s %11s %9s %11s\n' shader bytes compile-ms read-ms ratio spread
for shader in "$SHADERS"/*.vert "$SHADERS"/*.frag "$SHADERS"/*.comp; do
  [ -f "$shader" ] || continue
  binary=$WORK/$(basename "$shader").bin
  compile=("$PXC" "$shader" --time-binary --binary-out="$binary")
  timed "$WORK/warm" "compiled in" "${compile[@]}"
  compile=("$PXC" "$shader" --time-binary)
  read=("$PXC" --binary-in="$binary" --time-binary)
  rm -f "$WORK/compile" "$WORK/read" "$WORK/ratios"
  for ((i = 0; i < CACHE_RUNS; i++)); do
    if ((i % 2 == 0)); then
      timed "$WORK/compile" "compiled in" "${compile[@]}"
      timed "$WORK/read" "read back in" "${read[@]}"
    else
      timed "$WORK/read" "read back in" "${read[@]}"
      timed "$WORK/compile" "compiled in" "${compile[@]}"
    fi
    awk -v r="$(tail -1 "$WORK/read")" -v c="$(tail -1 "$WORK/compile")" \
      'BEGIN { printf "%.4f\n", (c > 0 ? r / c : 0) }' >>"$WORK/ratios"
  done
  printf '%-16s %8s %11.3f %11.3f %9s %11s\n' "$(basename "$shader")" "$(stat -c %s "$binary")" \
    "$(median <"$WORK/compile")" "$(median <"$WORK/read")" "$(median <"$WORK/ratios")" \
    "$(ratio_spread "$WORK/ratios")"
done
