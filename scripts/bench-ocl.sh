#!/usr/bin/env bash
# The OpenCL C compile against stock clang-14, each side doing the same
# steps. Builds a release tree, then for each kernel of tests/bench/ocl_kernels
# and tests/bench/ocl_kernels_large
# (or KERNELS) and each of three option sets (the defaults, -cl-std=CL1.1
# through our pre-pass, and -cl-std=CL2.0):
#  - compile only: pxc -c --emit=bc (the source to the verified, not yet
#    optimised module through OCLCompileProgram, with the built-in
#    declarations of the embedded precompiled headers and clang's table)
#    against clang-14 -cc1 -triple spir64 -O2 -disable-llvm-passes
#    -fdeclare-opencl-builtins -finclude-default-header -emit-llvm-bc on the
#    same file with the same -cl-std; goal: at most 1.25 times clang's time;
# then the whole road with the default options: pxc from source to
# finalised programs for every kernel (OCLBuildProgram, OCLFinaliseKernel;
# --emit=none, as a driver builds, without the tool's listing) against
# clang-14 -O2 to bitcode (its whole LLVM pipeline), for every file
# that builds; the files that do not are listed with their first log line;
# then the whole road at -cl-std=CL2.0 for the files of device-side enqueue,
# pipes and C11 atomics (CL20_FILES, in tests/bench/ocl_kernels), against
# clang-14 -O2 on the same file at the same version; goals: 1.25 times
# clang's time, 1.5 times its peak RSS. A CL2.0 file that does not build
# ends the script.
# A file whose first line is "// bench-options: <options>" is built with
# those options on both sides, in every section, and its compile-only rows
# are its options alone (the large sub-group and work-group kernels need
# -cl-std=CL2.0; scripts/gen-ocl-large-kernels.py writes the large ones).
# Each row is RUNS pairs of fresh processes, the two sides in turn (the one
# going first alternating), and prints the median time and peak RSS of each
# side, the median of the pairs' ratios (pxc / clang) and their spread (10th
# to 90th percentile). A command that fails ends the script.
# Then the library's load time, by scripts/bench-startup.sh on the same tree.
# Not a test: timings depend on the machine.
#
#   scripts/bench-ocl.sh        BUILD_DIR (build-bench-ocl), RUNS (10),
#                               KERNELS (blank-separated folders) and
#                               CL20_FILES may be set in the environment
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build-bench-ocl}
RUNS=${RUNS:-10}
KERNELS=${KERNELS:-tests/bench/ocl_kernels tests/bench/ocl_kernels_large}
GOAL=1.25
CLANG=${CLANG:-clang-14}

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
BENCH_NAME=bench-ocl
# shellcheck source=scripts/bench-lib.sh
source scripts/bench-lib.sh

if [ ! -f "$BUILD_DIR/build.ninja" ]; then
  cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
if ! ninja -C "$BUILD_DIR" pxc pxwriter_mivo startup_table_times >"$WORK/build.log" 2>&1; then
  cat "$WORK/build.log" >&2
  exit 1
fi
PXC=$BUILD_DIR/tools/pxc/pxc

# shellcheck disable=SC2086
mapfile -t FILES < <(for folder in $KERNELS; do ls "$folder"/*.cl; done)
MODES=("" "-cl-std=CL1.1" "-cl-std=CL2.0")

# The options a file asks for on its first line, or nothing.
file_options() {
  sed -n '1s|^// bench-options: *||p' "$1"
}

CLANG_COMPILE=("$CLANG" -cc1 -triple spir64 -O2 -disable-llvm-passes -fdeclare-opencl-builtins
  -finclude-default-header -emit-llvm-bc -o /dev/null)
CLANG_ROAD=("$CLANG" -cc1 -triple spir64 -O2 -fdeclare-opencl-builtins -finclude-default-header
  -emit-llvm-bc -o /dev/null)
HEAD_FORMAT='%-22s %-14s %9s %9s %7s %11s   %9s %9s %7s\n'
ROW_FORMAT='%-22s %-14s %9.2f %9.2f %6.2fx %11s   %9.1f %9.1f %6.2fx\n'

echo "OpenCL C compile only: pxc -c against $CLANG -cc1 -O2 -disable-llvm-passes (spir64), the"
echo "same header mode; $RUNS pairs of fresh processes each, in turn; $BUILD_DIR, release;"
echo "goal: time ratio <= $GOAL"
# shellcheck disable=SC2059
printf "$HEAD_FORMAT" file options "pxc ms" "clang ms" ratio "p10-p90" "pxc MiB" "clang MiB" ratio
: >"$WORK/ratios"
for file in "${FILES[@]}"; do
  name=$(basename "$file")
  modes=("${MODES[@]}")
  own=$(file_options "$file")
  [ -z "$own" ] || modes=("$own")
  for mode in "${modes[@]}"; do
    key=$WORK/$name${mode:+.$mode}
    # shellcheck disable=SC2206
    ours=("$PXC" -c --emit=bc -o /dev/null "$file" $mode)
    # shellcheck disable=SC2206
    theirs=("${CLANG_COMPILE[@]}" $mode "$file")
    pairs "$RUNS" "$key.pxc" ours "$key.clang" theirs
    read -r pms cms ratio spr pmb cmb mratio <<<"$(pair_row "$key.pxc" "$key.clang")"
    echo "${mode:-default} $ratio $mratio" >>"$WORK/ratios"
    # shellcheck disable=SC2059
    printf "$ROW_FORMAT" "$name" "${mode:-default}" "$pms" "$cms" "$ratio" "$spr" "$pmb" "$cmb" \
      "$mratio"
  done
done

echo
echo "geometric means of the ratios (pxc / clang)"
for mode in default -cl-std=CL1.1 -cl-std=CL2.0 all; do
  awk -v m="$mode" -v goal="$GOAL" '
    m == "all" || $1 == m { t += log($2); r += log($3); n++; if ($2 <= goal) ok++ }
    END { if (n) printf "  %-14s time %.2fx   peak RSS %.2fx   %d of %d rows within %.2fx\n",
                        m, exp(t / n), exp(r / n), ok, n, goal }' "$WORK/ratios"
done

echo
echo "The whole road: pxc from source to finalised programs against $CLANG -O2 to bitcode"
# shellcheck disable=SC2059
printf "$HEAD_FORMAT" file options "pxc ms" "clang ms" ratio "p10-p90" "pxc MiB" "clang MiB" ratio
: >"$WORK/road"
: >"$WORK/unbuilt"
for file in "${FILES[@]}"; do
  name=$(basename "$file")
  key=$WORK/$name.road
  own=$(file_options "$file")
  status=0
  # shellcheck disable=SC2086
  "$PXC" "$file" $own >/dev/null 2>"$key.first" || status=$?
  # A refused build is listed; a crash is a fault now.
  if [ "$status" -ge 128 ]; then
    echo "$BENCH_NAME: pxc died (status $status) on $file" >&2
    exit 1
  fi
  if [ "$status" -ne 0 ]; then
    echo "$name: $(grep -m1 . "$key.first" || echo "exit status $status")" >>"$WORK/unbuilt"
    continue
  fi
  # shellcheck disable=SC2206
  ours=("$PXC" --emit=none "$file" $own)
  # shellcheck disable=SC2206
  theirs=("${CLANG_ROAD[@]}" $own "$file")
  pairs "$RUNS" "$key.pxc" ours "$key.clang" theirs
  read -r pms cms ratio spr pmb cmb mratio <<<"$(pair_row "$key.pxc" "$key.clang")"
  echo "$ratio $mratio" >>"$WORK/road"
  # shellcheck disable=SC2059
  printf "$ROW_FORMAT" "$name" "${own:-default}" "$pms" "$cms" "$ratio" "$spr" "$pmb" "$cmb" "$mratio"
done
if [ -s "$WORK/road" ]; then
  echo "  $(wc -l <"$WORK/road") of ${#FILES[@]} files built; median time ratio" \
    "$(cut -d' ' -f1 "$WORK/road" | median)x (goal 1.0)," \
    "median peak RSS ratio $(cut -d' ' -f2 "$WORK/road" | median)x (goal 1.2)"
fi
if [ -s "$WORK/unbuilt" ]; then
  echo "  not built (left out of the rows):"
  sed 's/^/    /' "$WORK/unbuilt"
fi

echo
echo "The whole road with debug information: pxc --debug-info against $CLANG -O2 -g to bitcode"
# shellcheck disable=SC2059
printf "$HEAD_FORMAT" file options "pxc ms" "clang ms" ratio "p10-p90" "pxc MiB" "clang MiB" ratio
: >"$WORK/debug"
for file in "${FILES[@]}"; do
  name=$(basename "$file")
  key=$WORK/$name.debug
  [ -s "$WORK/$name.road.pxc.ms" ] || continue
  own=$(file_options "$file")
  status=0
  # shellcheck disable=SC2086
  "$PXC" --debug-info "$file" $own >/dev/null 2>"$key.first" || status=$?
  if [ "$status" -ge 128 ]; then
    echo "$BENCH_NAME: pxc --debug-info died (status $status) on $file" >&2
    exit 1
  fi
  if [ "$status" -ne 0 ]; then
    echo "$name: not built with debug information: $(grep -m1 . "$key.first" || true)"
    continue
  fi
  # shellcheck disable=SC2206
  ours=("$PXC" --emit=none --debug-info "$file" $own)
  # shellcheck disable=SC2206
  theirs=("${CLANG_ROAD[@]}" -debug-info-kind=limited $own "$file")
  pairs "$RUNS" "$key.pxc" ours "$key.clang" theirs
  read -r pms cms ratio spr pmb cmb mratio <<<"$(pair_row "$key.pxc" "$key.clang")"
  echo "$ratio $mratio" >>"$WORK/debug"
  # shellcheck disable=SC2059
  printf "$ROW_FORMAT" "$name" -g "$pms" "$cms" "$ratio" "$spr" "$pmb" "$cmb" "$mratio"
done
if [ -s "$WORK/debug" ]; then
  echo "  median time ratio $(cut -d' ' -f1 "$WORK/debug" | median)x (goal $GOAL)," \
    "median peak RSS ratio $(cut -d' ' -f2 "$WORK/debug" | median)x (goal 1.5)"
fi

echo
CL20_GOAL_RSS=1.5
read -r -a CL20 <<<"${CL20_FILES:-enqueue_blocks.cl pipes.cl generic_ptr.cl}"
echo "The whole road at -cl-std=CL2.0: pxc against $CLANG -O2 to bitcode, the same version;"
echo "goals: time ratio <= $GOAL, peak RSS ratio <= $CL20_GOAL_RSS"
# shellcheck disable=SC2059
printf "$HEAD_FORMAT" file options "pxc ms" "clang ms" ratio "p10-p90" "pxc MiB" "clang MiB" ratio
: >"$WORK/cl20"
for name in "${CL20[@]}"; do
  file=tests/bench/ocl_kernels/$name
  key=$WORK/$name.cl20
  ours=("$PXC" --emit=none "$file" -cl-std=CL2.0)
  theirs=("${CLANG_ROAD[@]}" -cl-std=CL2.0 "$file")
  # These files are built at 2.0 by now: a refusal is a fault.
  if ! "${ours[@]}" >/dev/null 2>"$key.first"; then
    echo "$BENCH_NAME: pxc -cl-std=CL2.0 failed on $file: $(grep -m1 . "$key.first" || true)" >&2
    exit 1
  fi
  pairs "$RUNS" "$key.pxc" ours "$key.clang" theirs
  read -r pms cms ratio spr pmb cmb mratio <<<"$(pair_row "$key.pxc" "$key.clang")"
  echo "$ratio $mratio" >>"$WORK/cl20"
  # shellcheck disable=SC2059
  printf "$ROW_FORMAT" "$name" -cl-std=CL2.0 "$pms" "$cms" "$ratio" "$spr" "$pmb" "$cmb" "$mratio"
done
awk -v goal="$GOAL" -v rss="$CL20_GOAL_RSS" '
  { if ($1 <= goal) t++; if ($2 <= rss) r++; n++ }
  END { printf "  %d of %d rows within %.2fx time, %d within %.2fx peak RSS\n", t, n, goal, r, rss }' \
  "$WORK/cl20"

echo
BUILD_DIR=$BUILD_DIR RUNS=${STARTUP_RUNS:-20} bash scripts/bench-startup.sh
