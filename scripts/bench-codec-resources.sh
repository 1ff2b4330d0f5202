#!/usr/bin/env bash
# Builds and runs the video-memory resource benchmark on the stand-ins:
# create+destroy through ChipDevice on each manager (VPU, DRM, simulation)
# against the stand-ins' bare allocation; reads and writes of 2 KiB,
# 64 KiB and a frame against memcpy of as many bytes between the same
# host block and the resource's own mapping; the fence wait that
# precedes every copy, alone, the driver's answer to its poll alone, and a
# kernel poll(2) (what that wait is on real hardware; the stand-in answers
# it in process) against a 2 KiB memcpy; the 2 KiB reads and writes
# against the least they must do, that poll and the memcpy; one destroy
# with 1000 adopted dma-bufs alive against one with 1.
# Each side is timed in turn with the other, rounds of batches (the copy
# rows round by round across the rows; about 12 s in all). Prints per
# row the medians, the median ratio (library / baseline) and its spread
# (10th to 90th percentile of the rounds); a failing call on either side
# fails the script. Not a ctest test.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build-bench-codec}
if [ ! -f "$BUILD_DIR/build.ninja" ]; then
  cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release -DMIVO_BUILD_COMPILER=OFF >/dev/null
fi
ninja -C "$BUILD_DIR" codec_resources_bench >/dev/null
VPU_LOG_LEVEL=${VPU_LOG_LEVEL:-1} "$BUILD_DIR/tests/codec/resources/codec_resources_bench" \
  "$BUILD_DIR/platform/ipcmodel_standin/libmivovpu_ipcmodel.so"
