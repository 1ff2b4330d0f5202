#!/usr/bin/env bash
# What loading the compiler library costs. Builds a release tree, then:
#  - load: the time from dlopen to its return for libpxwriter_mivo.so, and
#    for the libraries it links (LLVM, the platform libraries, the C++
#    runtime) alone; the difference is the library's own start-up. Each is
#    the median of RUNS fresh processes.
#  - tables: the first build of each start-up table, in the order the
#    library builds them (median of RUNS fresh processes); goal: all of them
#    together within 5 ms.
# Not a test: timings depend on the machine.
#
#   scripts/bench-startup.sh            BUILD_DIR (build-bench) and RUNS (20)
#                                       may be set in the environment
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build-bench}
RUNS=${RUNS:-20}
GOAL_MS=5

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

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
# the dlopen it times.
cat >"$WORK/probe.c" <<'EOF'
#include <dlfcn.h>
#include <stdio.h>
#include <time.h>

int main(int argc, char **argv) {
  struct timespec start, end;
  clock_gettime(CLOCK_MONOTONIC, &start);
  for (int i = 1; i < argc; ++i)
    if (!dlopen(argv[i], RTLD_NOW | RTLD_GLOBAL)) {
      fprintf(stderr, "%s\n", dlerror());
      return 1;
    }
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

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# Warm the page cache first, so that both measurements read memory only;
# then alternate the two, so that both see the same load on the machine.
"$WORK/probe" "$LIB" >/dev/null
for _ in $(seq "$RUNS"); do
  "$WORK/probe" "${DEPS[@]}" >>"$WORK/deps.ms"
  "$WORK/probe" "$LIB" >>"$WORK/lib.ms"
done
DEPS_MS=$(median <"$WORK/deps.ms")
LIB_MS=$(median <"$WORK/lib.ms")
DEPS_MIN=$(sort -g "$WORK/deps.ms" | head -1)
LIB_MIN=$(sort -g "$WORK/lib.ms" | head -1)

echo "load, dlopen to return, median of $RUNS fresh processes ($BUILD_DIR, release)"
printf '  %-48s %9.3f ms   (fastest %.3f)\n' "linked libraries alone" "$DEPS_MS" "$DEPS_MIN"
for dep in "${DEPS[@]}"; do printf '    %s\n' "$dep"; done
printf '  %-48s %9.3f ms   (fastest %.3f)   ratio %.2f\n' "libpxwriter_mivo.so" "$LIB_MS" \
  "$LIB_MIN" "$(awk -v a="$LIB_MS" -v b="$DEPS_MS" 'BEGIN { print a / b }')"
printf '  %-48s %9.3f ms\n' "our start-up (difference)" \
  "$(awk -v a="$LIB_MS" -v b="$DEPS_MS" 'BEGIN { print a - b }')"

# One column per run, one row per table, then the median of each row.
for i in $(seq "$RUNS"); do "$TABLES" | cut -f1 >"$WORK/run.$i"; done
"$TABLES" | cut -f2 >"$WORK/names"
paste "$WORK"/run.* >"$WORK/all"

echo
echo "start-up tables, first build, median of $RUNS fresh processes"
TOTAL_US=0
while IFS= read -r name && IFS= read -r row <&3; do
  us=$(tr '\t' '\n' <<<"$row" | median)
  TOTAL_US=$(awk -v a="$TOTAL_US" -v b="$us" 'BEGIN { print a + b }')
  printf '  %-48s %9.3f ms\n' "$name" "$(awk -v u="$us" 'BEGIN { print u / 1000 }')"
done <"$WORK/names" 3<"$WORK/all"
TOTAL_MS=$(awk -v u="$TOTAL_US" 'BEGIN { print u / 1000 }')
printf '  %-48s %9.3f ms   %.1f%% of the %d ms goal: %s\n' "all tables" "$TOTAL_MS" \
  "$(awk -v t="$TOTAL_MS" -v g="$GOAL_MS" 'BEGIN { print 100 * t / g }')" "$GOAL_MS" \
  "$(awk -v t="$TOTAL_MS" -v g="$GOAL_MS" 'BEGIN { print (t <= g) ? "within" : "OVER" }')"
printf '  %-48s %9s\n' "tables / our start-up" \
  "$(awk -v t="$TOTAL_MS" -v a="$LIB_MS" -v b="$DEPS_MS" \
    'BEGIN { d = a - b; if (d > 0) printf "%.2f", t / d; else print "n/a (within the noise)" }')"
