#!/usr/bin/env bash
# What loading the compiler library costs. Builds a release tree, then:
#  - load: the time from dlopen to its return for libpxwriter_mivo.so with
#    everything it links, and for the libraries it links (LLVM, the platform
#    libraries, the C++ runtime) alone, the two in turn in RUNS pairs of
#    fresh processes: medians, and the pairs' ratio with its spread (10th
#    to 90th percentile);
#  - our own start-up: in each of RUNS fresh processes the linked libraries
#    are opened first, untimed, and then only the dlopen of the compiler
#    library is timed (its own relocations and start-up tables): median and
#    spread, measured directly rather than as a difference of two medians;
#  - tables: the first build of each start-up table, in the order the
#    library builds them (median of RUNS fresh processes), and their total
#    per process (median and spread); goal: the total within 1 ms.
# Not a test: timings depend on the machine; a failing command ends it.
#
#   scripts/bench-startup.sh            BUILD_DIR (build-bench) and RUNS (20)
#                                       may be set in the environment
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build-bench}
RUNS=${RUNS:-20}
GOAL_MS=1

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
BENCH_NAME=bench-startup
# shellcheck source=scripts/bench-lib.sh
source scripts/bench-lib.sh

if [ ! -f "$BUILD_DIR/build.ninja" ]; then
  cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
if ! ninja -C "$BUILD_DIR" pxwriter_mivo startup_table_times >"$WORK/build.log" 2>&1; then
  cat "$WORK/build.log" >&2
  exit 1
fi

LIB=$(realpath "$BUILD_DIR/compiler/libpxwriter_mivo.so")
TABLES="$BUILD_DIR/tests/unit/api/startup_table_times"

# The probe links nothing but libc, so every library it opens is loaded by
# its dlopen calls. Arguments before "--" are opened first and untimed; the
# time of those after it is printed in ms.
cat >"$WORK/probe.c" <<'EOF'
#include <dlfcn.h>
#include <stdio.h>
#include <string.h>
#include <time.h>

static int open_all(int from, int to, char **argv) {
  for (int i = from; i < to; ++i)
    if (!dlopen(argv[i], RTLD_NOW | RTLD_GLOBAL)) {
      fprintf(stderr, "%s\n", dlerror());
      return 0;
    }
  return 1;
}

int main(int argc, char **argv) {
  int split = 1;
  while (split < argc && strcmp(argv[split], "--") != 0)
    ++split;
  if (split == argc)
    split = 0; /* no "--": everything is timed */
  else if (!open_all(1, split, argv))
    return 1;
  struct timespec start, end;
  clock_gettime(CLOCK_MONOTONIC, &start);
  if (!open_all(split + 1, argc, argv))
    return 1;
  clock_gettime(CLOCK_MONOTONIC, &end);
  printf("%.3f\n", (end.tv_sec - start.tv_sec) * 1e3 + (end.tv_nsec - start.tv_nsec) / 1e6);
  return 0;
}
EOF
cc -O2 -o "$WORK/probe" "$WORK/probe.c" -ldl

# The libraries the compiler library names as needed, as ldd resolves them
# (the compiler library's own directory first, like its run path).
mapfile -t DEPS < <(
  readelf -d "$LIB" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' | while read -r name; do
    ldd "$LIB" | awk -v n="$name" '$1 == n { print $3 }'
  done)

# probe OUT ARGS...: one fresh probe process; its time goes to OUT. A
# failing load ends the script.
probe() {
  local out=$1
  shift
  if ! "$WORK/probe" "$@" >>"$out" 2>"$WORK/probe.err"; then
    echo "bench-startup: the probe failed: $(cat "$WORK/probe.err")" >&2
    exit 1
  fi
}

# Warm the page cache first, so that every measurement reads memory only;
# then take the sides in turn, the one going first alternating.
probe /dev/null "$LIB"
for i in $(seq "$RUNS"); do
  if [ $((i % 2)) -eq 0 ]; then
    probe "$WORK/deps.ms" "${DEPS[@]}"
    probe "$WORK/lib.ms" "$LIB"
  else
    probe "$WORK/lib.ms" "$LIB"
    probe "$WORK/deps.ms" "${DEPS[@]}"
  fi
  probe "$WORK/own.ms" "${DEPS[@]}" -- "$LIB"
done
paste -d' ' "$WORK/lib.ms" "$WORK/deps.ms" | awk '{ printf "%.4f\n", $1 / $2 }' >"$WORK/load.ratio"

echo "load, dlopen to return, $RUNS fresh processes each, in turn ($BUILD_DIR, release)"
printf '  %-48s %9.3f ms\n' "linked libraries alone (median)" "$(median <"$WORK/deps.ms")"
for dep in "${DEPS[@]}"; do printf '    %s\n' "$dep"; done
printf '  %-48s %9.3f ms   ratio %.2f (p10-p90 %s)\n' "libpxwriter_mivo.so with them (median)" \
  "$(median <"$WORK/lib.ms")" "$(median <"$WORK/load.ratio")" "$(ratio_spread "$WORK/load.ratio")"
printf '  %-48s %9.3f ms   (p10-p90 %.3f-%.3f)\n' "our start-up (linked libraries loaded first)" \
  "$(median <"$WORK/own.ms")" "$(quantile 0.1 <"$WORK/own.ms")" "$(quantile 0.9 <"$WORK/own.ms")"

# One column per run, one row per table, then the median of each row; the
# total is summed per run.
for i in $(seq "$RUNS"); do
  if ! "$TABLES" >"$WORK/tables.$i"; then
    echo "bench-startup: $TABLES failed" >&2
    exit 1
  fi
  cut -f1 "$WORK/tables.$i" >"$WORK/run.$i"
  awk '{ t += $1 } END { printf "%.3f\n", t / 1000 }' "$WORK/run.$i" >>"$WORK/total.ms"
done
cut -f2 "$WORK/tables.1" >"$WORK/names"
paste "$WORK"/run.* >"$WORK/all"

echo
echo "start-up tables, first build, median of $RUNS fresh processes"
while IFS= read -r name && IFS= read -r row <&3; do
  us=$(tr '\t' '\n' <<<"$row" | median)
  printf '  %-48s %9.3f ms\n' "$name" "$(awk -v u="$us" 'BEGIN { print u / 1000 }')"
done <"$WORK/names" 3<"$WORK/all"
TOTAL_MS=$(median <"$WORK/total.ms")
printf '  %-48s %9.3f ms   (p10-p90 %.3f-%.3f) %.1f%% of the %d ms goal: %s\n' "all tables" \
  "$TOTAL_MS" "$(quantile 0.1 <"$WORK/total.ms")" "$(quantile 0.9 <"$WORK/total.ms")" \
  "$(awk -v t="$TOTAL_MS" -v g="$GOAL_MS" 'BEGIN { print 100 * t / g }')" "$GOAL_MS" \
  "$(awk -v t="$TOTAL_MS" -v g="$GOAL_MS" 'BEGIN { print (t <= g) ? "within" : "OVER" }')"
