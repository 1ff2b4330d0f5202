#!/usr/bin/env bash
# Reading SPIR-V into the module model against spirv-tools. Builds the
# benchmark binary (a release tree by default), compiles the reader tests'
# shaders with glslangValidator and generates modules with N, 2N and 4N
# types, constants and functions, then times, in one process per module,
# read + destroy of the model beside spirv-tools' optimizer with no passes
# and its validator off (its load into an IR and write-back), the two in
# turn, round by round; our read is timed again through BILParseStream, as
# a driver calls it. It prints per module the median times, the median
# ratio ours / theirs with its spread (widest round ratio / narrowest) and
# the model's bytes per input word; then the median ratio over all modules
# and the growth of our time from N to 2N and 4N, timed in rounds of the
# three sizes in a fixed order (the median of the rounds' own ratios).
# Goals: median ratio <= 1.0; 2N/N <= 2.2 and 4N/N <= 4.5. Not a test:
# timings depend on the machine, and nothing here fails on them; a failing
# command (build, compile, assembly or a read) fails the script.
#
#   scripts/bench-spirv.sh     BUILD_DIR (build-bench) and N (2000) may be
#                              set in the environment
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build-bench}
N=${N:-2000}

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

if [ ! -f "$BUILD_DIR/build.ninja" ]; then
  cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
if ! ninja -C "$BUILD_DIR" spirv_read_times >"$WORK/build.log" 2>&1; then
  cat "$WORK/build.log" >&2
  exit 1
fi
TIMES=$BUILD_DIR/tests/unit/spirv/spirv_read_times
if [ ! -x "$TIMES" ]; then
  echo "bench-spirv: $TIMES was not built (spirv-tools' SPIRV-Tools-opt package missing?)" >&2
  exit 1
fi

# The reader tests' shaders, compiled as the tests compile them.
SHADERS=tests/unit/spirv/shaders
modules=()
for src in "$SHADERS"/*; do
  [ -f "$src" ] || continue
  name=$(basename "$src")
  flags=()
  case "$name" in
    *.rgen | *.rchit | *.rmiss | *.rahit | *.rint | *.rcall | rayquery.comp) flags=(--target-env spirv1.4) ;;
    subgroups.comp) flags=(--target-env vulkan1.1) ;;
    debug.frag) flags=(-gVS) ;;
  esac
  glslangValidator -V "${flags[@]}" "$src" -o "$WORK/$name.spv" >"$WORK/glslang.log" || {
    cat "$WORK/glslang.log" >&2
    exit 1
  }
  modules+=("$WORK/$name.spv")
done

# generated K: K array types over K length constants, K struct types and K
# functions, each adding two of the constants; one compute entry point.
generated() {
  awk -v k="$1" 'BEGIN {
    print "OpCapability Shader"
    print "OpMemoryModel Logical GLSL450"
    print "OpEntryPoint GLCompute %main \"main\""
    print "OpExecutionMode %main LocalSize 1 1 1"
    print "%void = OpTypeVoid"
    print "%fn = OpTypeFunction %void"
    print "%uint = OpTypeInt 32 0"
    for (i = 0; i < k; i++) {
      printf "%%c%d = OpConstant %%uint %d\n", i, i + 1
      printf "%%a%d = OpTypeArray %%uint %%c%d\n", i, i
      printf "%%s%d = OpTypeStruct %%uint %%a%d\n", i, i
    }
    for (i = 0; i < k; i++) {
      printf "%%f%d = OpFunction %%void None %%fn\n%%l%d = OpLabel\n", i, i
      printf "%%v%d = OpIAdd %%uint %%c%d %%c%d\n", i, i, (i + 1) % k
      print "OpReturn\nOpFunctionEnd"
    }
    print "%main = OpFunction %void None %fn\n%entry = OpLabel\nOpReturn\nOpFunctionEnd"
  }'
}
# entries K: K compute entry points, each its own function; the first is
# the one extracted.
entries() {
  awk -v k="$1" 'BEGIN {
    print "OpCapability Shader"
    print "OpMemoryModel Logical GLSL450"
    for (i = 0; i < k; i++)
      printf "OpEntryPoint GLCompute %%e%d \"e%d\"\n", i, i
    for (i = 0; i < k; i++)
      printf "OpExecutionMode %%e%d LocalSize 1 1 1\n", i
    print "%void = OpTypeVoid"
    print "%fn = OpTypeFunction %void"
    print "%uint = OpTypeInt 32 0"
    print "%one = OpConstant %uint 1"
    for (i = 0; i < k; i++) {
      printf "%%e%d = OpFunction %%void None %%fn\n%%l%d = OpLabel\n", i, i
      printf "%%v%d = OpIAdd %%uint %%one %%one\n", i
      print "OpReturn\nOpFunctionEnd"
    }
  }'
}
entries 500 >"$WORK/entries-500.spvasm"
spirv-as --target-env vulkan1.1 "$WORK/entries-500.spvasm" -o "$WORK/entries-500.spv"
modules+=("$WORK/entries-500.spv")

sizes=("$N" "$((2 * N))" "$((4 * N))")
for k in "${sizes[@]}"; do
  generated "$k" >"$WORK/generated-$k.spvasm"
  spirv-as --target-env vulkan1.1 "$WORK/generated-$k.spvasm" -o "$WORK/generated-$k.spv"
  modules+=("$WORK/generated-$k.spv")
done

echo "SPIR-V read + destroy against spirv-tools' load + write-back (optimizer, no passes,"
echo "validator off), in one process, median of 9 rounds; $BUILD_DIR"
"$TIMES" "${modules[@]}" >"$WORK/times"
printf '%-24s %8s %10s %10s %7s %7s %11s %10s %7s %10s %7s\n' module words "ours us" \
  "theirs us" ratio spread bytes/word "export us" ratio "trip us" ratio
while read -r path words ours theirs ratio spr bytes export eratio trip tratio; do
  printf '%-24s %8d %10.2f %10.2f %6sx %6sx %11s %10.2f %6sx %10.2f %6sx\n' \
    "$(basename "$path" .spv)" "$words" "$ours" "$theirs" "$ratio" "$spr" "$bytes" "$export" \
    "$eratio" "$trip" "$tratio"
done <"$WORK/times"

awk '{ print $5 }' "$WORK/times" | sort -g | awk '{ v[NR] = $1 } END {
  m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
  printf "median ratio over %d modules: %.2fx (goal <= 1.00, %s)\n", NR, m, (m <= 1.0) ? "within" : "over" }'
awk '{ print $9 }' "$WORK/times" | sort -g | awk '{ v[NR] = $1 } END {
  m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
  printf "through BILParseStream: %.2fx (goal <= 1.00, %s)\n", m, (m <= 1.0) ? "within" : "over" }'
awk '{ print $11 }' "$WORK/times" | sort -g | awk '{ v[NR] = $1 } END {
  m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
  printf "round trip (decode, extract, encode through BILExtractEntryPoint): %.2fx (goal <= 1.00, %s)\n",
    m, (m <= 1.0) ? "within" : "over" }'
awk '$1 ~ /entries-500.spv$/ { printf "one of 500 entry points extracted: %.2f us, %.2fx\n", $10, $11 }' \
  "$WORK/times"
# The growth in rounds of its own: each round reads N, 2N and 4N in that
# order and the ratios are taken within the round, which keeps a change of
# the machine's load from landing on one size only.
"$TIMES" --growth "$WORK/generated-${sizes[0]}.spv" "$WORK/generated-${sizes[1]}.spv" \
  "$WORK/generated-${sizes[2]}.spv" >"$WORK/growth"
read -r r2 r4 t2 t4 s2 s4 <"$WORK/growth"
awk -v r2="$r2" -v r4="$r4" -v t2="$t2" -v t4="$t4" -v s2="$s2" -v s4="$s4" 'BEGIN {
  printf "our time 2N/N: %.2f (goal <= 2.2, %s; spread %.2fx); 4N/N: %.2f (goal <= 4.5, %s; spread %.2fx)\n",
    r2, (r2 <= 2.2) ? "within" : "over", s2, r4, (r4 <= 4.5) ? "within" : "over", s4
  printf "spirv-tools on the same rounds: 2N/N %.2f, 4N/N %.2f\n", t2, t4 }'

# Translation: generated Kernel-model modules of K exported functions whose
# bodies only return, with K types, constants and globals, read, translated
# and verified, beside the SPIR-V/LLVM translator's reader on the same words.
# Goals: median ratio <= 1.25; 2N/N <= 2.2 and 4N/N <= 4.5.
if ! ninja -C "$BUILD_DIR" spirv_translate_times >"$WORK/build.log" 2>&1; then
  cat "$WORK/build.log" >&2
  exit 1
fi
kernel() {
  awk -v k="$1" 'BEGIN {
    print "OpCapability Addresses\nOpCapability Kernel\nOpCapability Linkage"
    print "OpMemoryModel Physical64 OpenCL"
    print "OpEntryPoint Kernel %main \"main\""
    for (i = 0; i < k; i++)
      printf "OpDecorate %%f%d LinkageAttributes \"f%d\" Export\n", i, i
    print "%void = OpTypeVoid\n%fn = OpTypeFunction %void\n%uint = OpTypeInt 32 0"
    print "%ptr = OpTypePointer CrossWorkgroup %uint"
    for (i = 0; i < k; i++) {
      printf "%%c%d = OpConstant %%uint %d\n", i, i + 1
      printf "%%a%d = OpTypeArray %%uint %%c%d\n", i, i
      printf "%%s%d = OpTypeStruct %%uint %%a%d\n", i, i
      printf "%%g%d = OpVariable %%ptr CrossWorkgroup %%c%d\n", i, i
    }
    for (i = 0; i < k; i++)
      printf "%%f%d = OpFunction %%void None %%fn\n%%l%d = OpLabel\nOpReturn\nOpFunctionEnd\n", i, i
    print "%main = OpFunction %void None %fn\n%entry = OpLabel\nOpReturn\nOpFunctionEnd"
  }'
}
kernels=()
for k in "${sizes[@]}"; do
  kernel "$k" >"$WORK/kernel-$k.spvasm"
  spirv-as --target-env spv1.4 "$WORK/kernel-$k.spvasm" -o "$WORK/kernel-$k.spv"
  kernels+=("$WORK/kernel-$k.spv")
done
echo
echo "SPIR-V read + translate + verify against readSpirv (SPIR-V/LLVM translator), in one"
echo "process, median of 9 rounds; $BUILD_DIR"
"$BUILD_DIR/tests/unit/spirv/translate/spirv_translate_times" "${kernels[@]}" >"$WORK/translation"
printf '%-24s %8s %10s %10s %7s %7s\n' module words "ours us" "theirs us" ratio spread
while read -r path words ours theirs ratio spr; do
  printf '%-24s %8d %10.2f %10.2f %6sx %6sx\n' "$(basename "$path" .spv)" "$words" "$ours" \
    "$theirs" "$ratio" "$spr"
done <"$WORK/translation"
awk '{ print $5 }' "$WORK/translation" | sort -g | awk '{ v[NR] = $1 } END {
  m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
  printf "translation median ratio over %d modules: %.2fx (goal <= 1.25, %s)\n", NR, m,
    (m <= 1.25) ? "within" : "over" }'
awk -v n1="kernel-${sizes[0]}.spv" -v n2="kernel-${sizes[1]}.spv" -v n4="kernel-${sizes[2]}.spv" '
  { name = $1; sub(".*/", "", name); t[name] = $3 }
  END {
    r2 = t[n2] / t[n1]; r4 = t[n4] / t[n1]
    printf "translation time 2N/N: %.2f (goal <= 2.2, %s); 4N/N: %.2f (goal <= 4.5, %s)\n",
      r2, (r2 <= 2.2) ? "within" : "over", r4, (r4 <= 4.5) ? "within" : "over" }' "$WORK/translation"

# Translation of real kernels: the OpenCL C files of tests/bench/ocl_kernels
# and of the translation tests, made into SPIR-V by clang and llvm-spirv;
# ours cuts out each kernel and runs the steps before translating, as the
# road does. Beside them, generated Kernel modules of one function of about
# N, 2N and 4N instructions (arithmetic, memory, switches and phis),
# translated without the steps. Same goals.
# Modules the translator refuses, with the reason; every other one must
# translate.
declare -A refused=(
  [enqueue_blocks]="generic pointers (storage class 8) have no address space"
  [vector_math]="generic pointers (storage class 8) have no address space"
  [generic_ptr]="OpCopyMemorySized (64) has no translation"
  [particles_struct]="OpCopyMemorySized (64) has no translation"
  [local_copies]="event types (kind 15) of the asynchronous copies"
  [local_reduce]="event types (kind 15) of the asynchronous copies"
  [pipes]="pipe types (kind 18)"
)
real=()
for source in tests/bench/ocl_kernels/*.cl tests/unit/spirv/translate/kernels/*.cl; do
  name=$(basename "$source" .cl)
  if [ -n "${refused[$name]:-}" ]; then
    echo "not translated: $name (${refused[$name]})"
    continue
  fi
  clang-14 -cc1 -triple spir64 -cl-std=CL2.0 -finclude-default-header -emit-llvm-bc -O0 \
    -I "$(dirname "$source")" -o "$WORK/$name.bc" "$source"
  llvm-spirv-14 "$WORK/$name.bc" -o "$WORK/$name.spv"
  real+=("$WORK/$name.spv")
done
body() {
  awk -v n="$1" 'BEGIN {
    k = int(n / 15); if (k < 1) k = 1
    print "OpCapability Addresses\nOpCapability Kernel\nOpMemoryModel Physical64 OpenCL"
    print "OpEntryPoint Kernel %main \"main\""
    print "%void = OpTypeVoid\n%uint = OpTypeInt 32 0\n%ptr = OpTypePointer CrossWorkgroup %uint"
    print "%fn = OpTypeFunction %void %ptr %uint"
    print "%c1 = OpConstant %uint 1\n%c3 = OpConstant %uint 3\n%c7 = OpConstant %uint 7"
    print "%main = OpFunction %void None %fn\n%buf = OpFunctionParameter %ptr"
    print "%seed = OpFunctionParameter %uint\n%entry = OpLabel\nOpBranch %h0"
    for (i = 0; i < k; i++) {
      printf "%%h%d = OpLabel\n", i
      if (i == 0)
        print "%v0 = OpPhi %uint %seed %entry"
      else
        printf "%%v%d = OpPhi %%uint %%x%d %%a%d %%y%d %%b%d\n", i, i - 1, i - 1, i - 1, i - 1
      printf "%%s%d = OpIAdd %%uint %%v%d %%c1\n%%m%d = OpIMul %%uint %%s%d %%c3\n", i, i, i, i
      printf "%%k%d = OpBitwiseAnd %%uint %%m%d %%c7\n", i, i
      printf "%%e%d = OpInBoundsPtrAccessChain %%ptr %%buf %%k%d\n", i, i
      printf "%%l%d = OpLoad %%uint %%e%d Aligned 4\n%%x%d = OpIAdd %%uint %%l%d %%m%d\n", i, i, i, i, i
      printf "OpStore %%e%d %%x%d Aligned 4\n%%y%d = OpISub %%uint %%x%d %%c1\n", i, i, i, i
      printf "OpSwitch %%k%d %%b%d 0 %%a%d 1 %%a%d 2 %%b%d\n", i, i, i, i, i
      printf "%%a%d = OpLabel\nOpBranch %%h%d\n%%b%d = OpLabel\nOpBranch %%h%d\n", i, i + 1, i, i + 1
    }
    printf "%%h%d = OpLabel\nOpReturn\nOpFunctionEnd\n", k
  }'
}
bodies=()
for k in "${sizes[@]}"; do
  body "$k" >"$WORK/body-$k.spvasm"
  spirv-as --target-env spv1.4 "$WORK/body-$k.spvasm" -o "$WORK/body-$k.spv"
  bodies+=("$WORK/body-$k.spv")
done
"$BUILD_DIR/tests/unit/spirv/translate/spirv_translate_times" --steps "${real[@]}" >"$WORK/kernels"
"$BUILD_DIR/tests/unit/spirv/translate/spirv_translate_times" "${bodies[@]}" >"$WORK/bodies"
printf '%-24s %8s %10s %10s %7s %7s\n' module words "ours us" "theirs us" ratio spread
cat "$WORK/kernels" "$WORK/bodies" | while read -r path words ours theirs ratio spr; do
  printf '%-24s %8d %10.2f %10.2f %6sx %6sx\n' "$(basename "$path" .spv)" "$words" "$ours" \
    "$theirs" "$ratio" "$spr"
done
cat "$WORK/kernels" "$WORK/bodies" | awk '{ print $5 }' | sort -g | awk '{ v[NR] = $1 } END {
  m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
  printf "kernel translation median ratio over %d modules: %.2fx (goal <= 1.25, %s)\n", NR, m,
    (m <= 1.25) ? "within" : "over" }'
awk -v n1="body-${sizes[0]}.spv" -v n2="body-${sizes[1]}.spv" -v n4="body-${sizes[2]}.spv" '
  { name = $1; sub(".*/", "", name); t[name] = $3 }
  END {
    r2 = t[n2] / t[n1]; r4 = t[n4] / t[n1]
    printf "instruction translation time 2N/N: %.2f (goal <= 2.2, %s); 4N/N: %.2f (goal <= 4.5, %s)\n",
      r2, (r2 <= 2.2) ? "within" : "over", r4, (r4 <= 4.5) ? "within" : "over" }' "$WORK/bodies"

# The whole road: BILParseStream on each module of the compile sweep
# (glslang's modules of the reader tests and the held-out shaders) that
# compiles, with a pipeline layout made from the module's own decorations,
# beside spirv-tools' performance passes (what spirv-opt -O runs, the
# validator off) on the same words in the same process; then per file the
# peak RSS of pxc --vulkan beside spirv-opt -O --skip-validation, each in a
# fresh process. Goal: median time ratio <= 1.0.
if ! ninja -C "$BUILD_DIR" spirv_compile_times pxc spirv_reader_modules >"$WORK/build.log" 2>&1; then
  cat "$WORK/build.log" >&2
  exit 1
fi
sweep=("$BUILD_DIR"/tests/unit/spirv/reader-shaders/*.spv
  "$BUILD_DIR"/tests/unit/spirv/held-out-shaders/*.spv)
echo
echo "Whole Vulkan compile (BILParseStream, layout from the module) against spirv-tools'"
echo "performance passes (spirv-opt -O, validator off), in one process, median of 9 rounds;"
echo "peak RSS of pxc --vulkan against spirv-opt -O --skip-validation; $BUILD_DIR"
"$BUILD_DIR/tests/unit/spirv/spirv_compile_times" "${sweep[@]}" >"$WORK/road" 2>"$WORK/road.left"
printf '%-28s %7s %10s %10s %7s %7s %9s %9s %7s\n' module words "ours us" "theirs us" ratio \
  spread "pxc KiB" "opt KiB" ratio
: >"$WORK/rss"
while read -r path words ours theirs ratio spr mask; do
  /usr/bin/time -f %M -o "$WORK/rss.ours" "$BUILD_DIR/tools/pxc/pxc" --vulkan \
    --stage-mask "$mask" "$path" >/dev/null
  /usr/bin/time -f %M -o "$WORK/rss.theirs" spirv-opt -O --skip-validation "$path" \
    -o "$WORK/opt.spv"
  pk=$(tail -n 1 "$WORK/rss.ours")
  ok=$(tail -n 1 "$WORK/rss.theirs")
  mratio=$(awk -v a="$pk" -v b="$ok" 'BEGIN { printf "%.2f", a / b }')
  echo "$mratio" >>"$WORK/rss"
  printf '%-28s %7d %10.2f %10.2f %6sx %6sx %9d %9d %6sx\n' "$(basename "$path" .spv)" "$words" \
    "$ours" "$theirs" "$ratio" "$spr" "$pk" "$ok" "$mratio"
done <"$WORK/road"
sed 's/^[^ ]*: //' "$WORK/road.left"
awk '{ print $5 }' "$WORK/road" | sort -g | awk '{ v[NR] = $1 } END {
  m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
  printf "whole road median ratio over %d modules: %.2fx (goal <= 1.00, %s)\n", NR, m,
    (m <= 1.0) ? "within" : "over" }'
sort -g "$WORK/rss" | awk '{ v[NR] = $1 } END {
  m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
  printf "whole road median peak RSS ratio: %.2fx\n", m }'
