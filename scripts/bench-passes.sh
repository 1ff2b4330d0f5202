#!/usr/bin/env bash
# Our memory passes on large modules against a stock LLVM pass of similar
# reach. Builds a release tree, then for each row below and each size N
# (1k, 10k, 100k accesses) generates one module, and runs
#  - pxopt -passes=<pass> on it (zyt64), and
#  - opt-14 with the row's stock pass on the same module retargeted to
#    spir64,
# RUNS pairs of fresh processes, the two in turn (the one going first
# alternating), with the peak RSS of both (/usr/bin/time -f %M). It prints
# per row and N the median times and memory, the median of the pairs'
# ratios (ours / opt's) and their spread (10th to 90th percentile).
# Goal, per row: the time ratio at the largest N is at most 1.5 times the
# ratio at the smallest (the pass walks its module in linear time). A stock
# pass that changes little makes that ratio grow with our pass's own linear
# work, so each row also prints pxopt's cost per added access at the small
# and the large sizes, whose growth answers the same question alone.
# Not a test: timings depend on the machine, and nothing here fails on them.
#
#   scripts/bench-passes.sh     BUILD_DIR (build-bench-passes), RUNS (5),
#                               SIZES ("1000 10000 100000") and PASSES (the
#                               rows to run, by pass name; all when unset)
#                               may be set in the environment
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build-bench-passes}
RUNS=${RUNS:-5}
SIZES=${SIZES:-1000 10000 100000}
GOAL=1.5
OPT=${OPT:-opt-14}

# Rows: the pass's name in pxopt, the generator of its modules (a function
# of this script taking N) and the stock pass it is set against.
ROWS=(
  "new-lower-pointer-casts punned_accesses sroa"
  "generic-address-space-support generic_helpers inline"
  "kld-global-merge constant_tables globalopt"
  "mem-opt word_runs load-store-vectorizer"
  "vector-pack-unpack byte_vectors instcombine"
)

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
BENCH_NAME=bench-passes
# shellcheck source=scripts/bench-lib.sh
source scripts/bench-lib.sh

if [ ! -f "$BUILD_DIR/build.ninja" ]; then
  cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
if ! ninja -C "$BUILD_DIR" pxopt >"$WORK/build.log" 2>&1; then
  cat "$WORK/build.log" >&2
  exit 1
fi
PXOPT=$BUILD_DIR/tools/pxopt/pxopt

# punned_accesses N: N accesses that reinterpret resource objects, spread
# over functions of 1000 accesses: a byte read at a run-time offset of a
# word array, a long read from a 16-bit array and a 16-bit store into the
# word array, in turn.
punned_accesses() {
  awk -v n="$1" 'BEGIN {
    print "target triple = \"zyt64\""
    print "@words = addrspace(14) global [1024 x i32] zeroinitializer"
    print "@halves = addrspace(14) global [1024 x i16] zeroinitializer"
    per = 1000
    for (f = 0; f * per < n; f++) {
      printf "define i64 @f%d(i32 %%i) {\n", f
      print "  %w = bitcast [1024 x i32] addrspace(14)* @words to i8 addrspace(14)*"
      print "  %s = bitcast [1024 x i32] addrspace(14)* @words to i16 addrspace(14)*"
      print "  %h = bitcast [1024 x i16] addrspace(14)* @halves to i64 addrspace(14)*"
      print "  %acc0 = add i64 0, 0"
      for (k = 0; k < per && f * per + k < n; k++) {
        printf "  %%o%d = add i32 %%i, %d\n", k, k % 997
        if (k % 3 == 0) {
          printf "  %%p%d = getelementptr i8, i8 addrspace(14)* %%w, i32 %%o%d\n", k, k
          printf "  %%v%d = load i8, i8 addrspace(14)* %%p%d\n", k, k
          printf "  %%x%d = zext i8 %%v%d to i64\n", k, k
        } else if (k % 3 == 1) {
          printf "  %%p%d = getelementptr i64, i64 addrspace(14)* %%h, i32 %%o%d\n", k, k
          printf "  %%x%d = load i64, i64 addrspace(14)* %%p%d\n", k, k
        } else {
          printf "  %%p%d = getelementptr i16, i16 addrspace(14)* %%s, i32 %%o%d\n", k, k
          printf "  %%t%d = trunc i32 %%o%d to i16\n", k, k
          printf "  store i16 %%t%d, i16 addrspace(14)* %%p%d\n", k, k
          printf "  %%x%d = add i64 0, %d\n", k, k
        }
        printf "  %%acc%d = add i64 %%acc%d, %%x%d\n", k + 1, k, k
      }
      printf "  ret i64 %%acc%d\n}\n", k
    }
    print "!opencl.ocl.version = !{!0}"
    print "!0 = !{i32 2, i32 0}"
  }'
}

# generic_helpers N: N helpers taking a generic pointer, each called once
# with a global and once with a local pointer (2N variants).
generic_helpers() {
  awk -v n="$1" 'BEGIN {
    print "target triple = \"zyt64\""
    print "@g = addrspace(1) global [1024 x i32] zeroinitializer"
    print "@l = internal addrspace(3) global [1024 x i32] zeroinitializer"
    for (h = 0; h < n; h++) {
      printf "define internal i32 @h%d(i32 addrspace(4)* %%p) {\n", h
      printf "  %%q = getelementptr i32, i32 addrspace(4)* %%p, i32 %d\n", h % 1024
      print "  %v = load i32, i32 addrspace(4)* %q"
      print "  ret i32 %v\n}"
    }
    per = 1000
    for (f = 0; f * per < n; f++) {
      printf "define spir_kernel void @k%d(i32 addrspace(1)* %%out) {\n", f
      print "  %g = addrspacecast [1024 x i32] addrspace(1)* @g to i32 addrspace(4)*"
      print "  %l = addrspacecast [1024 x i32] addrspace(3)* @l to i32 addrspace(4)*"
      print "  %acc0 = add i32 0, 0"
      for (k = 0; k < per && f * per + k < n; k++) {
        h = f * per + k
        printf "  %%a%d = call i32 @h%d(i32 addrspace(4)* %%g)\n", k, h
        printf "  %%b%d = call i32 @h%d(i32 addrspace(4)* %%l)\n", k, h
        printf "  %%s%d = add i32 %%a%d, %%b%d\n", k, k, k
        printf "  %%acc%d = add i32 %%acc%d, %%s%d\n", k + 1, k, k
      }
      printf "  store i32 %%acc%d, i32 addrspace(1)* %%out\n  ret void\n}\n", k
    }
    print "!opencl.ocl.version = !{!0}"
    print "!0 = !{i32 2, i32 0}"
  }'
}

# constant_tables N: N constant float tables in constant memory and one
# kernel per 1000 of them reading an element of each.
constant_tables() {
  awk -v n="$1" 'BEGIN {
    print "target triple = \"zyt64\""
    for (t = 0; t < n; t++)
      printf "@t%d = addrspace(2) constant [4 x float] [float %d.0, float 1.0, float 2.0, float 3.0], align 4\n", t, t
    per = 1000
    for (f = 0; f * per < n; f++) {
      printf "define spir_kernel void @k%d(float addrspace(1)* %%out, i32 %%i) {\n", f
      print "  %acc0 = fadd float 0.0, 0.0"
      for (k = 0; k < per && f * per + k < n; k++) {
        t = f * per + k
        printf "  %%p%d = getelementptr [4 x float], [4 x float] addrspace(2)* @t%d, i32 0, i32 %%i\n", k, t
        printf "  %%v%d = load float, float addrspace(2)* %%p%d\n", k, k
        printf "  %%acc%d = fadd float %%acc%d, %%v%d\n", k + 1, k, k
      }
      printf "  store float %%acc%d, float addrspace(1)* %%out\n  ret void\n}\n", k
    }
    print "!opencl.ocl.version = !{!0}"
    print "!0 = !{i32 2, i32 0}"
  }'
}

# word_runs N: N word accesses in functions of 1000: runs of eight loads
# from consecutive words of one buffer at a run-time offset, their sum
# stored to eight consecutive words of another.
word_runs() {
  awk -v n="$1" 'BEGIN {
    print "target triple = \"zyt64\""
    per = 1000
    for (f = 0; f * per < n; f++) {
      printf "define void @f%d(i32 addrspace(1)* noalias %%p, i32 addrspace(1)* noalias %%q, i32 %%i) {\n", f
      print "  %acc0 = add i32 0, 0"
      for (k = 0; k < per && f * per + k < n; k++) {
        if (k % 16 < 8) {
          printf "  %%o%d = add i32 %%i, %d\n", k, k
          printf "  %%p%d = getelementptr i32, i32 addrspace(1)* %%p, i32 %%o%d\n", k, k
          printf "  %%v%d = load i32, i32 addrspace(1)* %%p%d, align 4\n", k, k
          printf "  %%acc%d = add i32 %%acc%d, %%v%d\n", k + 1, k, k
        } else {
          printf "  %%q%d = getelementptr i32, i32 addrspace(1)* %%q, i32 %d\n", k, k
          printf "  store i32 %%acc%d, i32 addrspace(1)* %%q%d, align 4\n", k, k
          printf "  %%acc%d = add i32 %%acc%d, 1\n", k + 1, k
        }
      }
      print "  ret void\n}"
    }
    print "!opencl.ocl.version = !{!0}"
    print "!0 = !{i32 2, i32 0}"
  }'
}

# byte_vectors N: N accesses of four-byte vectors in functions of 1000: a
# uchar4 read, doubled and written back.
byte_vectors() {
  awk -v n="$1" 'BEGIN {
    print "target triple = \"zyt64\""
    per = 1000
    for (f = 0; f * per < n; f++) {
      printf "define void @f%d(<4 x i8> addrspace(1)* %%p, i32 %%i) {\n", f
      for (k = 0; k + 1 < per && f * per + k + 1 < n; k += 2) {
        printf "  %%o%d = add i32 %%i, %d\n", k, k
        printf "  %%p%d = getelementptr <4 x i8>, <4 x i8> addrspace(1)* %%p, i32 %%o%d\n", k, k
        printf "  %%v%d = load <4 x i8>, <4 x i8> addrspace(1)* %%p%d, align 4\n", k, k
        printf "  %%d%d = add <4 x i8> %%v%d, %%v%d\n", k, k, k
        printf "  store <4 x i8> %%d%d, <4 x i8> addrspace(1)* %%p%d, align 4\n", k, k
      }
      print "  ret void\n}"
    }
    print "!opencl.ocl.version = !{!0}"
    print "!0 = !{i32 2, i32 0}"
  }'
}

echo "Memory passes: pxopt -passes=<pass> against $OPT -passes=<stock pass> on the same module"
echo "(spir64), $RUNS pairs of fresh processes each, in turn; $BUILD_DIR, release;"
echo "goal: time ratio at the largest size <= $GOAL x the ratio at the smallest, and"
echo "pxopt's cost per added access at the largest sizes <= $GOAL x the cost at the smallest"
printf '%-26s %8s %10s %10s %7s %11s   %9s %9s %7s\n' pass accesses "pxopt ms" "opt ms" ratio \
  "p10-p90" "pxopt MiB" "opt MiB" ratio
for row in "${ROWS[@]}"; do
  read -r pass generator stock <<<"$row"
  if [ -n "${PASSES:-}" ] && [[ " $PASSES " != *" $pass "* ]]; then
    continue
  fi
  first="" last="" sizes=() times=()
  for n in $SIZES; do
    key=$WORK/$pass.$n
    "$generator" "$n" >"$key.ll"
    sed -e 's/^target triple = .*/target triple = "spir64"/' "$key.ll" >"$key.spir.ll"
    # The same work on both sides: the module verified as read and after
    # the pass (opt's default; pxopt verifies both without its check after
    # every pass), and no output written (pxopt writes none without -S).
    ours=("$PXOPT" -passes="$pass" -no-verify-each -o /dev/null "$key.ll")
    theirs=("$OPT" -passes="$stock" -disable-output "$key.spir.ll")
    pairs "$RUNS" "$key.pxopt" ours "$key.opt" theirs
    read -r pms oms ratio spr pmb omb mratio <<<"$(pair_row "$key.pxopt" "$key.opt")"
    first=${first:-$ratio}
    last=$ratio
    sizes+=("$n")
    times+=("$pms")
    printf '%-26s %8d %10.2f %10.2f %6.2fx %11s   %9.1f %9.1f %6.2fx\n' "$pass" "$n" "$pms" "$oms" \
      "$ratio" "$spr" "$pmb" "$omb" "$mratio"
  done
  awk -v f="$first" -v l="$last" -v goal="$GOAL" -v p="$pass" 'BEGIN {
    g = l / f
    printf "  %s: time ratio grows %.2fx from the smallest to the largest size (%s, goal %.2fx)\n",
      p, g, (g <= goal) ? "within" : "over", goal }'
  # The same question without the stock pass: pxopt's own cost per access
  # between the two smallest sizes and between the two largest. Start-up
  # and parsing cancel out of each difference, so a growth near 1 means the
  # pass walks its module in linear time even when the stock pass, which may
  # change nothing, makes the ratio above grow with the pass's own work.
  if [ "${#sizes[@]}" -ge 3 ]; then
    k=$((${#sizes[@]} - 1))
    awk -v n0="${sizes[0]}" -v n1="${sizes[1]}" -v nk1="${sizes[$((k - 1))]}" -v nk="${sizes[$k]}" \
      -v t0="${times[0]}" -v t1="${times[1]}" -v tk1="${times[$((k - 1))]}" -v tk="${times[$k]}" \
      -v goal="$GOAL" -v p="$pass" 'BEGIN {
        a = (t1 - t0) / (n1 - n0) * 1000; b = (tk - tk1) / (nk - nk1) * 1000
        g = (a > 0) ? b / a : 0
        printf "  %s: %.2f us per access from %d to %d, %.2f us from %d to %d: growth %.2fx (%s, goal %.2fx)\n",
          p, a, n0, n1, b, nk1, nk, g, (a > 0 && g <= goal) ? "within" : "over", goal }'
  fi
done
