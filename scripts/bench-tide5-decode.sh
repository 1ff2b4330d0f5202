#!/usr/bin/env bash
# Builds and runs the decode benchmark on a stand-in TIDE517 node and on a
# stand-in CALA955 node (rows prefixed "cala955_") whose cores only signal
# fences: the library's host-side cost per decoded
# picture through IDecoder (the core's own time subtracted) against
# ffmpeg's parser and demuxer cost per picture on the same 1080p stream, the
# first Decode's set-up cost, and the decoder's device memory in NV12
# frames. Prints figures; a failing run fails the script. Not a ctest test.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build-bench-codec}
if [ ! -f "$BUILD_DIR/build.ninja" ]; then
  cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release -DMIVO_BUILD_COMPILER=OFF >/dev/null
fi
ninja -C "$BUILD_DIR" bench_tide5_decode >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
ffmpeg -nostdin -hide_banner -loglevel error -f lavfi -i testsrc2=size=1920x1080 -frames:v 300 -bf 0 \
  -pix_fmt yuv420p -c:v libx264 -preset ultrafast -f h264 "$work/s.264"

out=$(VPU_LOG_LEVEL=${VPU_LOG_LEVEL:-1} "$BUILD_DIR/tests/codec/decoder/bench_tide5_decode" "$work/s.264" 2>/dev/null)
echo "$out"
library_us=$(echo "$out" | awk '/^library_us_per_picture/ {print $2}')
cala955_us=$(echo "$out" | awk '/^cala955_library_us_per_picture/ {print $2}')

# ffmpeg's own per-picture cost: the whole stream minus a one-picture run,
# so that process start-up is not counted.
run() {
  local start end
  start=$(date +%s%N)
  ffmpeg -nostdin -hide_banner -loglevel error "$@" -c copy -f null - >/dev/null
  end=$(date +%s%N)
  echo $((end - start))
}
all_ns=$(run -i "$work/s.264")
one_ns=$(run -i "$work/s.264" -frames:v 1)
ffmpeg_us=$(awk -v a="$all_ns" -v o="$one_ns" 'BEGIN { printf "%.2f", (a - o) / 299 / 1000 }')
echo "ffmpeg_parse_us_per_picture $ffmpeg_us"
if [ -n "$library_us" ]; then
  awk -v l="$library_us" -v f="$ffmpeg_us" 'BEGIN { if (f > 0) printf "library_to_ffmpeg_ratio %.2f\n", l / f }'
fi
if [ -n "$cala955_us" ]; then
  awk -v l="$cala955_us" -v f="$ffmpeg_us" 'BEGIN { if (f > 0) printf "cala955_library_to_ffmpeg_ratio %.2f\n", l / f }'
fi
