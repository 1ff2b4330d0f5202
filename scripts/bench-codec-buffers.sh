#!/usr/bin/env bash
# Builds and runs the device-buffer benchmark on the stand-in VPU driver:
# BufferResource init+deinit per memory type against the same memory work
# done directly, imports with 1000 live against 1 live, and the CPU-path
# copies against memcpy; each side timed in turn with the other, rounds of
# batches. Prints per row the medians, the median ratio (library /
# baseline) and its spread (10th to 90th percentile of the rounds); a
# failing call on either side fails the script. Not a ctest test.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build-bench-codec}
if [ ! -f "$BUILD_DIR/build.ninja" ]; then
  cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release -DMIVO_BUILD_COMPILER=OFF >/dev/null
fi
ninja -C "$BUILD_DIR" codec_buffers_bench >/dev/null
VPU_LOG_LEVEL=${VPU_LOG_LEVEL:-1} "$BUILD_DIR/tests/codec/device/codec_buffers_bench"
