#!/usr/bin/env bash
# What finding a built-in's handler costs. Builds a release tree, then times,
# per name and in nanoseconds, with the identifier taken out of a mangled
# name each time:
#  - linear: every entry of the module's list in order, until the first
#    match;
#  - pass: the lowering pass's search through the list's index;
#  - hash: one hash-map lookup of the same identifiers;
# for every plain name of each list, identifiers that the list's patterns
# take, and names that are no built-in (user functions, unmangled names),
# with the ratios to the hash-map lookup. Not a test: timings depend on the
# machine.
#
#   scripts/bench-builtin-lookup.sh     BUILD_DIR (build-bench) may be set
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build-bench}

if [ ! -f "$BUILD_DIR/build.ninja" ]; then
  cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
if ! ninja -C "$BUILD_DIR" builtin_lookup_times >"$BUILD_DIR/bench-builtin-lookup.log" 2>&1; then
  cat "$BUILD_DIR/bench-builtin-lookup.log" >&2
  exit 1
fi

echo "built-in lookup, per name ($BUILD_DIR, release; best of 5 runs of 200 rounds)"
"$BUILD_DIR/tests/unit/builtins/builtin_lookup_times"
