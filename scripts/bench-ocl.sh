#!/usr/bin/env bash
# The OpenCL C compile against stock clang-14. Builds a release tree, then for
# each kernel of tests/bench/ocl_kernels (or KERNELS) and each of three
# option sets (the defaults, -cl-std=CL1.1 through our pre-pass, and
# -cl-std=CL2.0):
#  - time: pxc -c (the source to verified LLVM IR through OCLCompileProgram)
#    against clang-14 -cc1 -triple spir64 -O2 -fdeclare-opencl-builtins
#    -finclude-default-header -emit-llvm on the same file with the same
#    -cl-std; each run a fresh process, the two interleaved, the median of
#    RUNS; goal: at most 1.25 times clang's time;
#  - memory: the peak RSS of both (/usr/bin/time -f %M), median of RUNS.
# Then the whole road with the default options: pxc from source to
# finalised programs for every kernel (OCLBuildProgram, OCLFinaliseKernel)
# against the same clang run, per file, with the median ratio over the
# directory; files the road cannot build yet are listed with their first
# log line and left out of the medians.
# Then the library's load time, by scripts/bench-startup.sh on the same tree.
# Not a test: timings depend on the machine, and nothing here fails on them.
#
#   scripts/bench-ocl.sh        BUILD_DIR (build-bench-ocl), RUNS (10) and
#                               KERNELS may be set in the environment
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build-bench-ocl}
RUNS=${RUNS:-10}
KERNELS=${KERNELS:-tests/bench/ocl_kernels}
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

mapfile -t FILES < <(ls "$KERNELS"/*.cl)
MODES=("" "-cl-std=CL1.1" "-cl-std=CL2.0")

echo "OpenCL C compile: pxc against $CLANG -cc1 -triple spir64 -O2 (median of $RUNS fresh"
echo "processes each, interleaved; $BUILD_DIR, release; goal: time ratio <= $GOAL)"
printf '%-22s %-14s %9s %9s %7s   %9s %9s %7s\n' file options "pxc ms" "clang ms" ratio \
  "pxc MiB" "clang MiB" ratio
: >"$WORK/ratios"
for file in "${FILES[@]}"; do
  name=$(basename "$file")
  # Warm the page cache and the libraries once.
  run "$WORK/warm" "$PXC" -c --emit=llvm -o /dev/null "$file"
  run "$WORK/warm" "$CLANG" -cc1 -triple spir64 -O2 -fdeclare-opencl-builtins \
    -finclude-default-header -emit-llvm -o /dev/null "$file"
  for mode in "${MODES[@]}"; do
    key=$WORK/$name${mode:+.$mode}
    for _ in $(seq "$RUNS"); do
      # shellcheck disable=SC2086
      run "$key.pxc" "$PXC" -c --emit=llvm -o /dev/null "$file" $mode
      # shellcheck disable=SC2086
      run "$key.clang" "$CLANG" -cc1 -triple spir64 -O2 -fdeclare-opencl-builtins \
        -finclude-default-header -emit-llvm -o /dev/null $mode "$file"
    done
    pms=$(median <"$key.pxc.ms")
    cms=$(median <"$key.clang.ms")
    pkb=$(median <"$key.pxc.kb")
    ckb=$(median <"$key.clang.kb")
    ratio=$(awk -v a="$pms" -v b="$cms" 'BEGIN { printf "%.2f", a / b }')
    mratio=$(awk -v a="$pkb" -v b="$ckb" 'BEGIN { printf "%.2f", a / b }')
    echo "${mode:-default} $ratio $mratio" >>"$WORK/ratios"
    printf '%-22s %-14s %9.2f %9.2f %6sx   %9.1f %9.1f %6sx\n' "$name" "${mode:-default}" \
      "$pms" "$cms" "$ratio" "$(awk -v k="$pkb" 'BEGIN { print k / 1024 }')" \
      "$(awk -v k="$ckb" 'BEGIN { print k / 1024 }')" "$mratio"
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
echo "The whole road: pxc from source to finalised programs against the same clang run"
printf '%-22s %9s %9s %7s   %9s %9s %7s\n' file "pxc ms" "clang ms" ratio "pxc MiB" "clang MiB" ratio
: >"$WORK/road"
for file in "${FILES[@]}"; do
  name=$(basename "$file")
  key=$WORK/$name.road
  status=0
  "$PXC" "$file" >/dev/null 2>"$key.first" || status=$?
  # A refused build is a figure for later; a crash is a fault now.
  if [ "$status" -ge 128 ]; then
    echo "$BENCH_NAME: pxc died (status $status) on $file" >&2
    exit 1
  fi
  if [ "$status" -ne 0 ]; then
    echo "$name: not built yet: $(head -1 "$key.first")"
    continue
  fi
  for _ in $(seq "$RUNS"); do
    run "$key.pxc" "$PXC" "$file"
    run "$key.clang" "$CLANG" -cc1 -triple spir64 -O2 -fdeclare-opencl-builtins \
      -finclude-default-header -emit-llvm -o /dev/null "$file"
  done
  pms=$(median <"$key.pxc.ms")
  cms=$(median <"$key.clang.ms")
  pkb=$(median <"$key.pxc.kb")
  ckb=$(median <"$key.clang.kb")
  ratio=$(awk -v a="$pms" -v b="$cms" 'BEGIN { printf "%.2f", a / b }')
  mratio=$(awk -v a="$pkb" -v b="$ckb" 'BEGIN { printf "%.2f", a / b }')
  echo "$ratio $mratio" >>"$WORK/road"
  printf '%-22s %9.2f %9.2f %6sx   %9.1f %9.1f %6sx\n' "$name" "$pms" "$cms" "$ratio" \
    "$(awk -v k="$pkb" 'BEGIN { print k / 1024 }')" "$(awk -v k="$ckb" 'BEGIN { print k / 1024 }')" \
    "$mratio"
done
if [ -s "$WORK/road" ]; then
  echo "  median time ratio $(cut -d' ' -f1 "$WORK/road" | median)x (goal $GOAL)," \
    "median peak RSS ratio $(cut -d' ' -f2 "$WORK/road" | median)x (goal 1.5)"
fi

echo
echo "The whole road with debug information: pxc --debug-info against the same clang run with -g"
printf '%-22s %9s %9s %7s   %9s %9s %7s   %9s\n' file "pxc ms" "clang ms" ratio "pxc MiB" \
  "clang MiB" ratio "vs no -g"
: >"$WORK/debug"
for file in "${FILES[@]}"; do
  name=$(basename "$file")
  key=$WORK/$name.debug
  [ -s "$WORK/$name.road.pxc.ms" ] || continue
  status=0
  "$PXC" --debug-info "$file" >/dev/null 2>"$key.first" || status=$?
  if [ "$status" -ge 128 ]; then
    echo "$BENCH_NAME: pxc --debug-info died (status $status) on $file" >&2
    exit 1
  fi
  if [ "$status" -ne 0 ]; then
    echo "$name: not built with debug information: $(head -1 "$key.first")"
    continue
  fi
  for _ in $(seq "$RUNS"); do
    run "$key.pxc" "$PXC" --debug-info "$file"
    run "$key.clang" "$CLANG" -cc1 -triple spir64 -O2 -fdeclare-opencl-builtins \
      -finclude-default-header -debug-info-kind=limited -emit-llvm -o /dev/null "$file"
  done
  pms=$(median <"$key.pxc.ms")
  cms=$(median <"$key.clang.ms")
  pkb=$(median <"$key.pxc.kb")
  ckb=$(median <"$key.clang.kb")
  plain=$(median <"$WORK/$name.road.pxc.ms")
  ratio=$(awk -v a="$pms" -v b="$cms" 'BEGIN { printf "%.2f", a / b }')
  mratio=$(awk -v a="$pkb" -v b="$ckb" 'BEGIN { printf "%.2f", a / b }')
  dratio=$(awk -v a="$pms" -v b="$plain" 'BEGIN { printf "%.2f", a / b }')
  echo "$ratio $mratio $dratio" >>"$WORK/debug"
  printf '%-22s %9.2f %9.2f %6sx   %9.1f %9.1f %6sx   %8sx\n' "$name" "$pms" "$cms" "$ratio" \
    "$(awk -v k="$pkb" 'BEGIN { print k / 1024 }')" "$(awk -v k="$ckb" 'BEGIN { print k / 1024 }')" \
    "$mratio" "$dratio"
done
if [ -s "$WORK/debug" ]; then
  echo "  median time ratio $(cut -d' ' -f1 "$WORK/debug" | median)x (goal $GOAL)," \
    "median peak RSS ratio $(cut -d' ' -f2 "$WORK/debug" | median)x (goal 1.5)," \
    "median time against the road without debug information $(cut -d' ' -f3 "$WORK/debug" | median)x"
fi

echo
BUILD_DIR=$BUILD_DIR RUNS=${STARTUP_RUNS:-20} bash scripts/bench-startup.sh
