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
# writer; a higher one points at a walk that grows with the function).
# Between the two, the heavy rows: generated shaders of HEAVY_UNITS units
# each, heavy in sampling, matrix or vector-relational calls, a
# tessellation-control shader with two barriers per unit and a mediump
# fragment shader, timed like the shaders above. Then the keeper rows:
# generated medium-precision fragment shaders of KEEPER_SIZES sampling
# units, their translated modules through the whole graphics pipeline by
# pxopt with the mediumPrecision keeper and without it
# (-keep-medium-precision=false), KEEPER_RUNS pairs in turn: the keeper's
# cost as the ratio of the two. Not a test: timings depend on the machine,
# and nothing here fails on them; a command that fails ends the script.
#
#   scripts/bench-glsl-codegen.sh   BUILD_DIR (build-bench-glsl), RUNS (10),
#                                   SHADERS, SCALE_SIZES (1000 3000 10000),
#                                   SCALE_RUNS (3), HEAVY_UNITS (64),
#                                   KEEPER_SIZES (100 400) and KEEPER_RUNS
#                                   (5) may be set in the environment
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build-bench-glsl}
RUNS=${RUNS:-10}
SHADERS=${SHADERS:-tests/bench/glsl_codegen_shaders}
# A unit is about 80 bytes and a compile takes at most 1 MiB of source:
# 10000 units is the largest size that fits.
SCALE_SIZES=${SCALE_SIZES:-1000 3000 10000}
SCALE_RUNS=${SCALE_RUNS:-3}
HEAVY_UNITS=${HEAVY_UNITS:-64}
KEEPER_SIZES=${KEEPER_SIZES:-100 400}
KEEPER_RUNS=${KEEPER_RUNS:-5}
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
if ! ninja -C "$BUILD_DIR" -j3 pxc pxopt >"$WORK/build.log" 2>&1; then
  cat "$WORK/build.log" >&2
  exit 1
fi
PXC=$BUILD_DIR/tools/pxc/pxc
PXOPT=$BUILD_DIR/tools/pxopt/pxopt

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

# heavy_shader KIND N: a shader of N units heavy in one kind of work, valid
# for both compilers (bindings and locations as Vulkan GLSL wants them).
heavy_shader() {
  local kind=$1 n=$2
  case $kind in
  sampling.frag)
    cat <<'HEAD'
#version 430
layout(binding = 0) uniform sampler2D colour;
layout(binding = 1) uniform sampler2DShadow depth;
layout(binding = 2) uniform sampler2DArray layers;
layout(binding = 3) uniform isampler2D ids;
layout(location = 0) in vec2 uv;
layout(location = 0) out vec4 result;
void main() {
  vec4 a = vec4(0.0);
HEAD
    awk -v n="$n" 'BEGIN {
      for (i = 0; i < n; i++) {
        f = (i + 1) / 64.0
        printf "  a += texture(colour, uv * %.4f) + textureLod(colour, uv + %.4f, %d.0);\n", f, f, i % 4
        printf "  a += textureGrad(colour, uv, vec2(%.4f), vec2(%.4f)) + textureOffset(colour, uv, ivec2(%d, %d));\n", f, f, i % 8 - 4, i % 5 - 2
        printf "  a += texelFetch(colour, ivec2(uv * %d.0), 0) + textureGather(colour, uv * %.4f, %d);\n", i + 1, f, i % 4
        printf "  a.x += texture(depth, vec3(uv, %.4f)) + float(texture(ids, uv + %.4f).x);\n", f, f
        printf "  a += texture(layers, vec3(uv, %d.0));\n", i % 8
      }
    }'
    echo '  result = a;'
    echo '}'
    ;;
  matrix.frag)
    cat <<'HEAD'
#version 430
layout(std140, binding = 0) uniform Transforms {
  mat4 model[4];
  mat3x2 skew;
  layout(row_major) mat4 view;
};
layout(location = 0) in vec4 p;
layout(location = 0) out vec4 result;
void main() {
  vec4 v = p;
  mat4 acc = mat4(1.0);
  float d = 0.0;
HEAD
    awk -v n="$n" 'BEGIN {
      for (i = 0; i < n; i++) {
        printf "  v = model[%d] * v + view * v;\n", i % 4
        printf "  acc = acc * transpose(model[%d]) + outerProduct(v, p) - matrixCompMult(acc, view);\n", (i + 1) % 4
        printf "  d += determinant(acc) + determinant(inverse(mat3(model[%d])));\n", (i + 2) % 4
        printf "  v.xy += skew * v.xyz;\n"
      }
    }'
    echo '  result = acc * v + vec4(d);'
    echo '}'
    ;;
  relational.frag)
    cat <<'HEAD'
#version 430
layout(location = 0) in vec4 a;
layout(location = 1) flat in ivec4 i;
layout(location = 2) flat in uvec4 u;
layout(location = 0) out vec4 result;
void main() {
  int hits = 0;
  vec4 b = a;
HEAD
    awk -v n="$n" 'BEGIN {
      for (k = 0; k < n; k++) {
        printf "  b = b * 0.5 + vec4(%d.0);\n", k % 7
        printf "  hits += int(all(lessThan(a, b))) + int(any(greaterThanEqual(i, ivec4(%d))));\n", k % 9
        printf "  hits += int(all(not(notEqual(u, uvec4(%du))))) + int(any(equal(b, a)));\n", k % 5
        printf "  hits += int(any(isnan(b))) + int(any(isinf(b))) + int(all(lessThanEqual(i, ivec4(%d))));\n", k
      }
    }'
    echo '  result = b + vec4(float(hits));'
    echo '}'
    ;;
  barriers.tesc)
    cat <<'HEAD'
#version 430
layout(vertices = 3) out;
layout(location = 0) in vec4 pos[];
layout(location = 0) out vec4 tpos[];
layout(location = 1) patch out vec4 centre;
void main() {
  vec4 own = pos[gl_InvocationID];
HEAD
    awk -v n="$n" 'BEGIN {
      for (k = 0; k < n; k++) {
        printf "  tpos[gl_InvocationID] = own * %d.0;\n", k + 1
        printf "  barrier();\n"
        printf "  own += tpos[(gl_InvocationID + 1) %% 3] - tpos[(gl_InvocationID + 2) %% 3];\n"
        printf "  barrier();\n"
      }
    }'
    cat <<'TAIL'
  if (gl_InvocationID == 0) {
    centre = (tpos[0] + tpos[1] + tpos[2]) / 3.0;
    gl_TessLevelOuter[0] = 2.0;
    gl_TessLevelOuter[1] = 2.0;
    gl_TessLevelOuter[2] = 2.0;
    gl_TessLevelInner[0] = 2.0;
  }
  gl_out[gl_InvocationID].gl_Position = own;
}
TAIL
    ;;
  mediump.frag)
    cat <<'HEAD'
#version 310 es
precision mediump float;
layout(binding = 0) uniform sampler2D colour;
layout(location = 0) in vec3 normal;
layout(location = 1) in vec2 uv;
layout(location = 0) out vec4 result;
void main() {
  vec3 n = normalize(normal);
  vec4 c = vec4(0.0);
HEAD
    awk -v n="$n" 'BEGIN {
      for (k = 0; k < n; k++) {
        f = (k + 1) / 32.0
        printf "  c = mix(c, texture(colour, uv * %.4f), %.4f);\n", f, f / 4.0
        printf "  n = normalize(n + vec3(%.4f, c.y, c.z));\n", f
        printf "  c.rgb += max(dot(n, vec3(0.0, 0.0, 1.0)), 0.0) * c.rgb + pow(c.rgb, vec3(%.4f));\n", 1.0 + f
      }
    }'
    echo '  result = c;'
    echo '}'
    ;;
  esac
}

echo
echo "Heavy shaders ($HEAVY_UNITS units each): pxc --print-ir=writer against $VALIDATOR -V"
printf '%-20s %9s %9s %7s %11s   %9s %9s %7s\n' shader "pxc ms" "glslang" ratio "p10-p90" \
  "pxc MiB" "glslang" ratio
for kind in sampling.frag matrix.frag relational.frag barriers.tesc mediump.frag; do
  file=$WORK/heavy-$kind
  heavy_shader "$kind" "$HEAVY_UNITS" >"$file"
  ours=("$PXC" "$file" --print-ir=writer)
  theirs=("$VALIDATOR" -V -o /dev/null "$file")
  pairs "$RUNS" "$file.pxc" ours "$file.glslang" theirs
  read -r pms gms ratio spr pmb gmb mratio <<<"$(pair_row "$file.pxc" "$file.glslang")"
  printf '%-20s %9.2f %9.2f %6.2fx %11s   %9.1f %9.1f %6.2fx\n' "$kind" "$pms" "$gms" "$ratio" \
    "$spr" "$pmb" "$gmb" "$mratio"
done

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

# keeper_shader N: a medium-precision fragment shader of N units, each a
# texture sample scaled, divided and accumulated, mixed in under a branch.
keeper_shader() {
  echo '#version 300 es'
  echo 'precision mediump float;'
  echo 'uniform sampler2D tex;'
  echo 'uniform vec4 k[8];'
  echo 'in vec2 uv;'
  echo 'out vec4 colour;'
  echo 'void main() {'
  echo '  vec4 acc = vec4(0.0);'
  awk -v n="$1" 'BEGIN {
    for (i = 0; i < n; i++)
      printf "  vec4 s%d = texture(tex, uv + vec2(%d.0 * 0.001, 0.0));\n  acc += s%d * k[%d] / 2.0;\n  if (acc.x > 0.5)\n    acc.yz = mix(acc.yz, s%d.xy, 0.25);\n", i, i, i, i % 8, i
  }'
  echo '  colour = acc;'
  echo '}'
}

echo
echo "Keeper: the graphics pipeline on the translated module (pxopt), with the"
echo "mediumPrecision keeper against without it ($KEEPER_RUNS pairs in turn)"
printf '%-10s %12s %12s %7s %11s   %9s %9s %7s\n' units "keeper ms" "without" ratio "p10-p90" \
  "keeper MiB" "without" ratio
for size in $KEEPER_SIZES; do
  file=$WORK/keeper$size.frag
  keeper_shader "$size" >"$file"
  if ! "$PXC" "$file" --print-ir=translation >"$WORK/keeper$size.ll" 2>"$WORK/keeper.err"; then
    echo "$BENCH_NAME: failed: $PXC $file --print-ir=translation" >&2
    head -c 2000 "$WORK/keeper.err" >&2
    exit 1
  fi
  with=("$PXOPT" -passes=graphics-pipeline -graphics-features=0x154 -no-verify-each
    "$WORK/keeper$size.ll" -o /dev/null)
  without=("${with[@]}" -keep-medium-precision=false)
  pairs "$KEEPER_RUNS" "$WORK/keeper$size.on" with "$WORK/keeper$size.off" without
  read -r ons offs ratio spr onmb offmb mratio <<<"$(pair_row "$WORK/keeper$size.on" "$WORK/keeper$size.off")"
  printf '%-10s %12.2f %12.2f %6.2fx %11s   %9.1f %9.1f %6.2fx\n' "$size" "$ons" "$offs" "$ratio" \
    "$spr" "$onmb" "$offmb" "$mratio"
done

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
