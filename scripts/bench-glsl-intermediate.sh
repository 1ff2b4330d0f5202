#!/usr/bin/env bash
# The GLSL intermediate as a cache: per shader of
# tests/bench/glsl_intermediate_shaders (or SHADERS), a compile from the
# sources against a compile from the intermediate it wrote, RUNS rounds of
# the two in turn, each in a fresh compiler context (the first compile of a
# process that finds the shader in its cache), timed by the release tree's
# glsl_intermediate_read_times. Prints the median of each, the median of
# the rounds' ratios (intermediate over sources) with their spread (10th to
# 90th percentile), the image's size against the source's, and the share
# of the compile from the intermediate that declares the built-ins: for the
# intermediate's tokens (what it does) and in full (what it did before it
# took the tokens' names, in place of the first). Not a test: nothing fails on time; a compile
# that fails ends the script.
#
#   scripts/bench-glsl-intermediate.sh   BUILD_DIR (build-bench-glsl), RUNS
#                                        (15) and SHADERS may be set in the
#                                        environment
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build-bench-glsl}
RUNS=${RUNS:-15}
SHADERS=${SHADERS:-tests/bench/glsl_intermediate_shaders}

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
BENCH_NAME=bench-glsl-intermediate
# shellcheck source=scripts/bench-lib.sh
source scripts/bench-lib.sh

if [ ! -f "$BUILD_DIR/build.ninja" ]; then
  cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
if ! ninja -C "$BUILD_DIR" -j3 glsl_intermediate_read_times >"$WORK/build.log" 2>&1; then
  cat "$WORK/build.log" >&2
  exit 1
fi
TIMER=$BUILD_DIR/tests/unit/glsl/codegen/glsl_intermediate_read_times

mapfile -t FILES < <(ls "$SHADERS"/*.{vert,geom,frag,comp} 2>/dev/null)
if [ "${#FILES[@]}" -eq 0 ]; then
  echo "$BENCH_NAME: no shaders in $SHADERS" >&2
  exit 1
fi

echo "GLSL intermediate: compile from the intermediate against compile from the sources"
echo "($RUNS rounds in turn, fresh contexts; ratio = median of the rounds' ratios, p10-p90 their"
echo "spread; built-ins: their declaration's share of the compile from the intermediate)"
printf '%-16s %9s %9s %7s %11s %11s   %14s %14s\n' shader "source ms" "interm." ratio "p10-p90" \
  "image/src" "built-ins" "all built-ins"
: >"$WORK/ratios"
for file in "${FILES[@]}"; do
  if ! "$TIMER" "$RUNS" "$file" >"$WORK/row" 2>"$WORK/stderr"; then
    echo "$BENCH_NAME: failed: $TIMER $RUNS $file" >&2
    head -c 2000 "$WORK/stderr" >&2
    exit 1
  fi
  read -r sms ims ratio p10 p90 image source bms fms <"$WORK/row"
  echo "$ratio" >>"$WORK/ratios"
  printf '%-16s %9.2f %9.2f %6.2fx %11s %10.1fx   %6.2f ms %3.0f%% %6.2f ms %3.0f%%\n' \
    "$(basename "$file")" "$sms" "$ims" "$ratio" "$(printf '%.2f-%.2f' "$p10" "$p90")" \
    "$(awk -v a="$image" -v b="$source" 'BEGIN { print a / b }')" \
    "$bms" "$(awk -v a="$bms" -v b="$ims" 'BEGIN { print 100 * a / b }')" \
    "$fms" "$(awk -v a="$fms" -v b="$ims" -v c="$bms" 'BEGIN { print 100 * a / (b - c + a) }')"
done
echo "  median time ratio $(median <"$WORK/ratios")x" \
  "(p10-p90 of the shaders' ratios $(quantile 0.1 <"$WORK/ratios")-$(quantile 0.9 <"$WORK/ratios"))"
echo "  (all built-ins: the share a full declaration would take of the compile in its place)"
