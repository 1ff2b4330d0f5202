#!/usr/bin/env bash
# What the generated math bodies cost on the host next to the host's libm.
# Builds a release tree, then, per function, runs the float body (lowered by
# the built-in writer, JIT-compiled for a fixed CPU model without FMA) in a
# loop over the same 2^20 inputs as libm's function called from C++, in one
# run: ns per call and the ratio. Then the emulated double operations (add,
# mul, fma, div, sqrt, compares, conversions), rewritten by the double
# emulation, against the host's own double instructions over the same
# inputs. libm has no sinpi, cospi, tanpi, asinpi, acospi, atanpi or
# atan2pi: their rows time libm's sin(pi x), asin(x) / pi and so on. Not a
# test: timings depend on the machine, and the JIT code cannot use the FMA
# the device has.
#
#   scripts/bench-math.sh     BUILD_DIR (build-bench) may be set
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build-bench}

if [ ! -f "$BUILD_DIR/build.ninja" ]; then
  cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
if ! ninja -C "$BUILD_DIR" math_throughput double_throughput >"$BUILD_DIR/bench-math.log" 2>&1; then
  cat "$BUILD_DIR/bench-math.log" >&2
  exit 1
fi

echo "math bodies against libm ($BUILD_DIR, release; best of 5 runs)"
"$BUILD_DIR/tests/unit/builtins/math/math_throughput"

echo
echo "emulated double operations against the host's ($BUILD_DIR, release; best of 5 runs)"
"$BUILD_DIR/tests/unit/builtins/math/double_throughput"
