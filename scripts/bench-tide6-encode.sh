#!/usr/bin/env bash
# Builds and runs the TIDE6 encode benchmark on a stand-in TIDE627 node
# whose core only signals fences: the library's host-side cost per picture
# through IEncoder::Encode (the core's own time subtracted) for each feed
# path, the first CreateEncoder's set-up cost and the encoder's device
# memory in 1080p NV12 frames; then ffmpeg's libx264 and libx265
# (-preset ultrafast) per-picture cost on the same 1080p frames, and the
# ratio per path. The stand-in measures our overhead, not encoding: its
# core encodes nothing and its driver copies stand in for the kernel's DMA.
#
# ROUNDS rounds (default 7), each one run of the benchmark and, per
# encoder, one pair of ffmpeg runs taken in turn (all frames and one frame,
# the order alternating); ffmpeg's figure of a round is the difference of
# its pair, so that process start-up is not counted, and each round gives a
# ratio per path. Prints medians, and the ratios' spread (10th to 90th
# percentile). A failing run fails the script. Not a ctest test.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build-bench-codec}
PICTURES=${PICTURES:-100}
ROUNDS=${ROUNDS:-7}
FRAMES=60
if [ ! -f "$BUILD_DIR/build.ninja" ]; then
  cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release -DMIVO_BUILD_COMPILER=OFF >/dev/null
fi
ninja -C "$BUILD_DIR" -j2 bench_tide6_encode >/dev/null
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
BENCH_NAME=bench-tide6-encode
# shellcheck source=scripts/bench-lib.sh
source scripts/bench-lib.sh

ffmpeg -nostdin -hide_banner -loglevel error -f lavfi -i testsrc2=size=1920x1080 -frames:v "$FRAMES" \
  -pix_fmt nv12 -f rawvideo "$WORK/frames.yuv"

bench_once() {
  VPU_LOG_LEVEL=${VPU_LOG_LEVEL:-1} "$BUILD_DIR/tests/codec/encoder/bench_tide6_encode" \
    "$PICTURES" 2>"$WORK/bench.err" >"$1" || {
    echo "$BENCH_NAME: the benchmark failed:" >&2
    head -c 2000 "$WORK/bench.err" >&2
    exit 1
  }
  if grep -q "(failures)" "$1"; then
    echo "$BENCH_NAME: an Encode call failed:" >&2
    grep "(failures)" "$1" >&2
    exit 1
  fi
}
# ffmpeg_ms ARGS...: the wall time of one ffmpeg encode of the frames, in ms.
ffmpeg_ms() {
  local start end
  start=$(date +%s%N)
  if ! ffmpeg -nostdin -hide_banner -loglevel error -f rawvideo -pix_fmt nv12 -s 1920x1080 \
    -i "$WORK/frames.yuv" "$@" -f null - >/dev/null 2>"$WORK/ff.err"; then
    echo "$BENCH_NAME: ffmpeg failed: $(head -c 2000 "$WORK/ff.err")" >&2
    exit 1
  fi
  end=$(date +%s%N)
  awk -v s="$start" -v e="$end" 'BEGIN { printf "%.3f\n", (e - s) / 1e6 }'
}
encoder_options() {
  echo -c:v "$1" -preset ultrafast
  [ "$1" = libx265 ] && echo -x265-params log-level=error
  return 0
}

# The two runs of a round's ffmpeg pair with the encoder's options: all
# frames, one frame.
ffmpeg_all() { all=$(ffmpeg_ms "${options[@]}"); }
ffmpeg_one() { one=$(ffmpeg_ms "${options[@]}" -frames:v 1); }

for round in $(seq "$ROUNDS"); do
  bench_once "$WORK/out.$round"
  for encoder in libx264 libx265; do
    read -r -a options <<<"$(encoder_options "$encoder" | tr '\n' ' ')"
    in_turn "$round" ffmpeg_all ffmpeg_one
    ff=$(awk -v a="$all" -v o="$one" -v n="$FRAMES" 'BEGIN { printf "%.1f", (a - o) * 1000 / (n - 1) }')
    echo "$ff" >>"$WORK/ffmpeg.$encoder"
    awk -v f="$ff" -v e="$encoder" '$1 == "library_us_per_picture" {
      print (f > 0) ? $3 / f : "nan" >> ("'"$WORK"'/ratio." e "." $2) }' "$WORK/out.$round"
  done
done

echo "TIDE6 encode, host cost per picture: $ROUNDS rounds; medians (p10-p90)"
for key in setup_us device_memory_nv12_frames; do
  for round in $(seq "$ROUNDS"); do awk -v k="$key" '$1 == k { print $2 }' "$WORK/out.$round"; done \
    >"$WORK/values"
  printf '%-44s %12.2f   (%s-%s)\n' "$key" "$(median <"$WORK/values")" \
    "$(quantile 0.1 <"$WORK/values")" "$(quantile 0.9 <"$WORK/values")"
done
for path in $(awk '$1 == "library_us_per_picture" { print $2 }' "$WORK/out.1"); do
  for round in $(seq "$ROUNDS"); do
    awk -v p="$path" '$1 == "library_us_per_picture" && $2 == p { print $3 }' "$WORK/out.$round"
  done >"$WORK/values"
  printf '%-44s %12.1f   (%s-%s)\n' "library_us_per_picture $path" "$(median <"$WORK/values")" \
    "$(quantile 0.1 <"$WORK/values")" "$(quantile 0.9 <"$WORK/values")"
done
for encoder in libx264 libx265; do
  printf '%-44s %12.1f   (%s-%s)\n' "ffmpeg_${encoder}_us_per_picture" \
    "$(median <"$WORK/ffmpeg.$encoder")" "$(quantile 0.1 <"$WORK/ffmpeg.$encoder")" \
    "$(quantile 0.9 <"$WORK/ffmpeg.$encoder")"
  for file in "$WORK"/ratio."$encoder".*; do
    if grep -q nan "$file"; then
      echo "$BENCH_NAME: ffmpeg's $encoder figure was not positive in a round (too noisy a machine)" >&2
      exit 1
    fi
    printf '%-44s %12.4f   (p10-p90 %.4f-%.4f)\n' "ratio_to_$encoder ${file##*.}" \
      "$(median <"$file")" "$(quantile 0.1 <"$file")" "$(quantile 0.9 <"$file")"
  done
done
echo "(the stand-in measures the library's overhead per picture, not encoding)"
