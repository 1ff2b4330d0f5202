#!/usr/bin/env bash
# Builds and runs the video-memory resource benchmark on the stand-ins:
# create+destroy through ChipDevice on each manager (VPU, DRM, simulation)
# against the stand-ins' bare allocation, read/write throughput against
# memcpy, and one destroy with 1 and with 1000 adopted dma-bufs alive.
# Prints ratios; fails nothing. Not a ctest test.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build-bench-codec}
if [ ! -f "$BUILD_DIR/build.ninja" ]; then
  cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release -DMIVO_BUILD_COMPILER=OFF >/dev/null
fi
ninja -C "$BUILD_DIR" codec_resources_bench >/dev/null
VPU_LOG_LEVEL=${VPU_LOG_LEVEL:-1} "$BUILD_DIR/tests/codec/resources/codec_resources_bench" \
  "$BUILD_DIR/platform/ipcmodel_standin/libmivovpu_ipcmodel.so" || true
