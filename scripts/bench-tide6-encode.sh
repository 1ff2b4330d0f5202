#!/usr/bin/env bash
# Builds and runs the TIDE6 encode benchmark on a stand-in TIDE627 node
# whose core only signals fences: the library's host-side cost per picture
# through IEncoder::Encode (the core's own time subtracted) for each feed
# path, the first CreateEncoder's set-up cost and the encoder's device
# memory in 1080p NV12 frames; then ffmpeg's libx264 and libx265
# (-preset ultrafast) per-picture cost on the same 1080p frames, and the
# ratio per path. The stand-in measures our overhead, not encoding: its
# core encodes nothing and its driver copies stand in for the kernel's DMA.
# Prints figures; a failing run fails the script. Not a ctest test.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build-bench-codec}
PICTURES=${PICTURES:-100}
if [ ! -f "$BUILD_DIR/build.ninja" ]; then
  cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release -DMIVO_BUILD_COMPILER=OFF >/dev/null
fi
ninja -C "$BUILD_DIR" -j2 bench_tide6_encode >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

out=$(VPU_LOG_LEVEL=${VPU_LOG_LEVEL:-1} "$BUILD_DIR/tests/codec/encoder/bench_tide6_encode" \
  "$PICTURES" 2>/dev/null)
echo "$out"

ffmpeg -nostdin -hide_banner -loglevel error -f lavfi -i testsrc2=size=1920x1080 -frames:v 60 \
  -pix_fmt nv12 -f rawvideo "$work/frames.yuv"
# ffmpeg's own per-picture cost: all frames minus a one-frame run, so that
# process start-up is not counted.
run() {
  local start end
  start=$(date +%s%N)
  ffmpeg -nostdin -hide_banner -loglevel error -f rawvideo -pix_fmt nv12 -s 1920x1080 \
    -i "$work/frames.yuv" "$@" -f null - >/dev/null
  end=$(date +%s%N)
  echo $((end - start))
}
for encoder in libx264 libx265; do
  options=(-c:v "$encoder" -preset ultrafast)
  [ "$encoder" = libx265 ] && options+=(-x265-params log-level=error)
  all_ns=$(run "${options[@]}")
  one_ns=$(run "${options[@]}" -frames:v 1)
  ffmpeg_us=$(awk -v a="$all_ns" -v o="$one_ns" 'BEGIN { printf "%.1f", (a - o) / 59 / 1000 }')
  echo "ffmpeg_${encoder}_us_per_picture $ffmpeg_us"
  echo "$out" | awk -v f="$ffmpeg_us" -v e="$encoder" '/library_us_per_picture/ {
    if (f > 0) printf "ratio_to_%s %s %.4f\n", e, $2, $3 / f }'
done
echo "(the stand-in measures the library's overhead per picture, not encoding)"
