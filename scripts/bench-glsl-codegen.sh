#!/usr/bin/env bash
# The GLSL road against glslangValidator. Builds a release tree, then for
# each shader of tests/bench/glsl_codegen_shaders (or SHADERS):
#  - time: pxc's GLSL mode (the source to the verified module just before
#    the writer, printed to /dev/null) against glslangValidator -V (the
#    source to SPIR-V) on the same file; each run a fresh process, the two
#    interleaved, the median of RUNS and the spread (the slowest over the
#    fastest run) of each;
#  - memory: the peak RSS of both (/usr/bin/time -f %M), median of RUNS.
# The median of the per-shader time ratios is the series' baseline; later
# issues rerun it. Not a test: timings depend on the machine, and nothing
# here fails on them; a command that fails ends the script.
#
#   scripts/bench-glsl-codegen.sh   BUILD_DIR (build-bench-glsl), RUNS (10)
#                                   and SHADERS may be set in the environment
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build-bench-glsl}
RUNS=${RUNS:-10}
SHADERS=${SHADERS:-tests/bench/glsl_codegen_shaders}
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

echo "GLSL road: pxc --print-ir=writer against $VALIDATOR -V (median of $RUNS fresh processes"
echo "each, interleaved; spread = slowest / fastest run; $BUILD_DIR)"
printf '%-20s %9s %7s %9s %7s %7s   %9s %9s %7s\n' shader "pxc ms" spread "glslang" spread \
  ratio "pxc MiB" "glslang" ratio
: >"$WORK/ratios"
for file in "${FILES[@]}"; do
  name=$(basename "$file")
  key=$WORK/$name
  # Warm the page cache and the libraries once.
  run "$WORK/warm" "$PXC" "$file" --print-ir=writer
  run "$WORK/warm" "$VALIDATOR" -V -o /dev/null "$file"
  for _ in $(seq "$RUNS"); do
    run "$key.pxc" "$PXC" "$file" --print-ir=writer
    run "$key.glslang" "$VALIDATOR" -V -o /dev/null "$file"
  done
  pms=$(median <"$key.pxc.ms")
  gms=$(median <"$key.glslang.ms")
  pkb=$(median <"$key.pxc.kb")
  gkb=$(median <"$key.glslang.kb")
  ratio=$(awk -v a="$pms" -v b="$gms" 'BEGIN { printf "%.2f", a / b }')
  mratio=$(awk -v a="$pkb" -v b="$gkb" 'BEGIN { printf "%.2f", a / b }')
  echo "$ratio $mratio" >>"$WORK/ratios"
  printf '%-20s %9.2f %6sx %9.2f %6sx %6sx   %9.1f %9.1f %6sx\n' "$name" "$pms" \
    "$(spread <"$key.pxc.ms")" "$gms" "$(spread <"$key.glslang.ms")" "$ratio" \
    "$(awk -v k="$pkb" 'BEGIN { print k / 1024 }')" "$(awk -v k="$gkb" 'BEGIN { print k / 1024 }')" \
    "$mratio"
done
echo "  median time ratio $(cut -d' ' -f1 "$WORK/ratios" | median)x" \
  "(spread of the ratios $(cut -d' ' -f1 "$WORK/ratios" | spread)x)," \
  "median peak RSS ratio $(cut -d' ' -f2 "$WORK/ratios" | median)x"
