#!/usr/bin/env bash
# The GLSL road against glslangValidator. Builds a release tree, then for
# each shader of tests/bench/glsl_codegen_shaders (or SHADERS):
#  - time: pxc's GLSL mode (the source to the verified module just before
#    the writer, printed to /dev/null) against glslangValidator -V (the
#    source to SPIR-V) on the same file; RUNS pairs of fresh processes, the
#    two in turn (the one going first alternating): the median of each, the
#    median of the pairs' ratios and their spread (10th to 90th percentile);
#  - memory: the peak RSS of both (/usr/bin/time -f %M), median of RUNS.
# The median of the per-shader time ratios is the series' baseline; later
# issues rerun it. Then the scaling rows: generated fragment shaders of
# SCALE_SIZES units, each a local read from a built-in, set again inside an
# if and read after it (so every unit gets its entry alloca); pxc reports
# the time to the translated module (--time-translation), the median of
# SCALE_RUNS runs, printed per thousand units with the ratio of each size's
# time per unit to the smallest size's (goal: at most 1.5, as for the
# writer; a higher one points at a walk that grows with the function). Not
# a test: timings depend on the machine, and nothing here fails on them; a
# command that fails ends the script.
#
#   scripts/bench-glsl-codegen.sh   BUILD_DIR (build-bench-glsl), RUNS (10),
#                                   SHADERS, SCALE_SIZES (1000 10000 100000)
#                                   and SCALE_RUNS (3) may be set in the
#                                   environment
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build-bench-glsl}
RUNS=${RUNS:-10}
SHADERS=${SHADERS:-tests/bench/glsl_codegen_shaders}
SCALE_SIZES=${SCALE_SIZES:-1000 10000 100000}
SCALE_RUNS=${SCALE_RUNS:-3}
VALIDATOR=${VALIDATOR:-glslangValidator}

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
BENCH_NAME=bench-glsl-codegen
# shellcheck source=scripts/bench-lib.sh
source scripts/bench-lib.sh

if ! command -v "$VALIDATOR" >/dev/null; then
  echo "bench-glsl-codegen: $VALIDATOR is missing (apt-get install glslang-tools)" >&2
  exit 1
fi
if [ ! -f "$BUILD_DIR/build.ninja" ]; then
  cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
if ! ninja -C "$BUILD_DIR" -j3 pxc >"$WORK/build.log" 2>&1; then
  cat "$WORK/build.log" >&2
  exit 1
fi
PXC=$BUILD_DIR/tools/pxc/pxc

mapfile -t FILES < <(ls "$SHADERS"/*.{vert,tesc,tese,geom,frag,comp} 2>/dev/null)
if [ "${#FILES[@]}" -eq 0 ]; then
  echo "bench-glsl-codegen: no shaders in $SHADERS" >&2
  exit 1
fi

echo "GLSL road: pxc --print-ir=writer against $VALIDATOR -V ($RUNS pairs of fresh processes,"
echo "in turn; ratio = median of the pairs' ratios, p10-p90 their spread; $BUILD_DIR)"
printf '%-20s %9s %9s %7s %11s   %9s %9s %7s\n' shader "pxc ms" "glslang" ratio "p10-p90" \
  "pxc MiB" "glslang" ratio
: >"$WORK/ratios"
for file in "${FILES[@]}"; do
  name=$(basename "$file")
  key=$WORK/$name
  ours=("$PXC" "$file" --print-ir=writer)
  theirs=("$VALIDATOR" -V -o /dev/null "$file")
  pairs "$RUNS" "$key.pxc" ours "$key.glslang" theirs
  read -r pms gms ratio spr pmb gmb mratio <<<"$(pair_row "$key.pxc" "$key.glslang")"
  echo "$ratio $mratio" >>"$WORK/ratios"
  printf '%-20s %9.2f %9.2f %6.2fx %11s   %9.1f %9.1f %6.2fx\n' "$name" "$pms" "$gms" "$ratio" \
    "$spr" "$pmb" "$gmb" "$mratio"
done
echo "  median time ratio $(cut -d' ' -f1 "$WORK/ratios" | median)x" \
  "(p10-p90 of the shaders' ratios $(cut -d' ' -f1 "$WORK/ratios" | quantile 0.1)-$(cut -d' ' -f1 "$WORK/ratios" | quantile 0.9))," \
  "median peak RSS ratio $(cut -d' ' -f2 "$WORK/ratios" | median)x"

# scaled_shader N: a fragment shader of N units of locals and built-in reads.
scaled_shader() {
  echo '#version 430'
  echo 'uniform float u;'
  echo 'uniform bool c;'
  echo 'layout(location = 0) out float color;'
  echo 'void main() {'
  awk -v n="$1" 'BEGIN {
    for (i = 0; i < n; i++)
      printf "  float x%d = gl_FragCoord.x;\n  if (c) {\n    x%d = u;\n  }\n  color = x%d;\n", i, i, i
  }'
  echo '}'
}

echo
echo "Scaling: time to the translated module (pxc --time-translation, median of $SCALE_RUNS runs)"
printf '%-10s %12s %16s %8s\n' units "ms" "ms per 1k units" ratio
first=""
for size in $SCALE_SIZES; do
  file=$WORK/scaled$size.frag
  scaled_shader "$size" >"$file"
  : >"$WORK/scaled.ms"
  for _ in $(seq "$SCALE_RUNS"); do
    if ! "$PXC" "$file" --time-translation >/dev/null 2>"$WORK/scaled.err"; then
      echo "$BENCH_NAME: failed: $PXC $file --time-translation" >&2
      head -c 2000 "$WORK/scaled.err" >&2
      exit 1
    fi
    sed -n 's/^pxc: translated in \([0-9.]*\) ms$/\1/p' "$WORK/scaled.err" >>"$WORK/scaled.ms"
  done
  ms=$(median <"$WORK/scaled.ms")
  per=$(awk -v t="$ms" -v n="$size" 'BEGIN { printf "%.2f", t * 1000 / n }')
  first=${first:-$per}
  printf '%-10s %12.1f %16s %7sx\n' "$size" "$ms" "$per" \
    "$(awk -v a="$per" -v b="$first" 'BEGIN { printf "%.2f", a / b }')"
done
echo "  (goal: every ratio at most 1.5)"

# The whole road: pxc as the graphics driver compiles (GLSLCompileToPolyvex,
# the source to the finalised program with the stand-in's hardware code,
# listed to /dev/null) against glslangValidator -V on the same shaders,
# side by side in one run.
whole_road_rows() {
  echo
  echo "Whole road: pxc (source to the finalised program) against $VALIDATOR -V" \
    "($RUNS pairs, in turn)"
  printf '%-20s %9s %9s %7s %11s   %9s %9s %7s\n' shader "pxc ms" "glslang" ratio "p10-p90" \
    "pxc MiB" "glslang" ratio
  : >"$WORK/road.ratios"
  local file name key
  for file in "${FILES[@]}"; do
    name=$(basename "$file")
    key=$WORK/road.$name
    # shellcheck disable=SC2034 # read through pairs' name references
    local ours=("$PXC" "$file") theirs=("$VALIDATOR" -V -o /dev/null "$file")
    pairs "$RUNS" "$key.pxc" ours "$key.glslang" theirs
    read -r pms gms ratio spr pmb gmb mratio <<<"$(pair_row "$key.pxc" "$key.glslang")"
    echo "$ratio $mratio" >>"$WORK/road.ratios"
    printf '%-20s %9.2f %9.2f %6.2fx %11s   %9.1f %9.1f %6.2fx\n' "$name" "$pms" "$gms" \
      "$ratio" "$spr" "$pmb" "$gmb" "$mratio"
  done
  echo "  median time ratio $(cut -d' ' -f1 "$WORK/road.ratios" | median)x (goal: at most 1.5)," \
    "median peak RSS ratio $(cut -d' ' -f2 "$WORK/road.ratios" | median)x"
}
whole_road_rows
