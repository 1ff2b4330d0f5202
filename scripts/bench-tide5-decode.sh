#!/usr/bin/env bash
# Builds and runs the decode benchmark on a stand-in TIDE517 node and on a
# stand-in CALA955 node (rows prefixed "cala955_") whose cores only signal
# fences: the library's host-side cost per decoded picture through IDecoder
# (the core's own time subtracted) against ffmpeg's parser and demuxer cost
# per picture on the same 1080p stream, the first Decode's set-up cost, and
# the decoder's device memory in NV12 frames.
#
# ROUNDS rounds (default 9), each one run of the benchmark and one pair of
# ffmpeg runs taken in turn (the whole stream and its first picture, the
# order alternating; the stream is read LOOPS times over, default 20, so
# that the difference stands well above the noise of process start-up);
# ffmpeg's figure of a round is the difference of its pair per picture, and
# each round gives a ratio. Prints the median of every figure and of the rounds' ratios with
# their spread (10th to 90th percentile). A failing run fails the script.
# Not a ctest test.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build-bench-codec}
ROUNDS=${ROUNDS:-9}
LOOPS=${LOOPS:-20}
if [ ! -f "$BUILD_DIR/build.ninja" ]; then
  cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release -DMIVO_BUILD_COMPILER=OFF >/dev/null
fi
ninja -C "$BUILD_DIR" bench_tide5_decode >/dev/null
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
BENCH_NAME=bench-tide5-decode
# shellcheck source=scripts/bench-lib.sh
source scripts/bench-lib.sh
PICTURES=300
ffmpeg -nostdin -hide_banner -loglevel error -f lavfi -i testsrc2=size=1920x1080 \
  -frames:v "$PICTURES" -bf 0 -pix_fmt yuv420p -c:v libx264 -preset ultrafast -f h264 "$WORK/s.264"

bench_once() {
  VPU_LOG_LEVEL=${VPU_LOG_LEVEL:-1} "$BUILD_DIR/tests/codec/decoder/bench_tide5_decode" \
    "$WORK/s.264" 2>"$WORK/bench.err" || {
    echo "$BENCH_NAME: the benchmark failed:" >&2
    head -c 2000 "$WORK/bench.err" >&2
    exit 1
  }
}
# ffmpeg_ms ARGS...: the wall time of one ffmpeg parse of the stream, in ms.
ffmpeg_ms() {
  local start end
  start=$(date +%s%N)
  if ! ffmpeg -nostdin -hide_banner -loglevel error "$@" -c copy -f null - >/dev/null 2>"$WORK/ff.err"; then
    echo "$BENCH_NAME: ffmpeg failed: $(head -c 2000 "$WORK/ff.err")" >&2
    exit 1
  fi
  end=$(date +%s%N)
  awk -v s="$start" -v e="$end" 'BEGIN { printf "%.3f\n", (e - s) / 1e6 }'
}

# The two runs of a round's ffmpeg pair: the whole stream, its first picture.
ffmpeg_all() { all=$(ffmpeg_ms -i "$WORK/long.264"); }
ffmpeg_one() { one=$(ffmpeg_ms -i "$WORK/long.264" -frames:v 1); }

# ffmpeg reads the stream LOOPS times over, one file.
for _ in $(seq "$LOOPS"); do cat "$WORK/s.264"; done >"$WORK/long.264"
ffmpeg_ms -i "$WORK/long.264" >/dev/null # warm the page cache
for round in $(seq "$ROUNDS"); do
  bench_once >"$WORK/out.$round"
  in_turn "$round" ffmpeg_all ffmpeg_one
  ff=$(awk -v a="$all" -v o="$one" -v n=$((PICTURES * LOOPS)) \
    'BEGIN { printf "%.3f", (a - o) * 1000 / (n - 1) }')
  echo "$ff" >>"$WORK/ffmpeg"
  for prefix in "" cala955_; do
    lib=$(awk -v k="${prefix}library_us_per_picture" '$1 == k { print $2 }' "$WORK/out.$round")
    if [ -z "$lib" ]; then
      echo "$BENCH_NAME: no ${prefix}library_us_per_picture in the benchmark's output" >&2
      exit 1
    fi
    awk -v l="$lib" -v f="$ff" 'BEGIN { print (f > 0) ? l / f : "nan" }' >>"$WORK/ratio.$prefix"
  done
done

echo "TIDE5 decode, host cost per picture: $ROUNDS rounds; medians (p10-p90)"
# Every figure the benchmark prints, median over the rounds.
cut -d' ' -f1 "$WORK/out.1" | while read -r key; do
  for round in $(seq "$ROUNDS"); do
    awk -v k="$key" '$1 == k { print $2 }' "$WORK/out.$round"
  done >"$WORK/values"
  printf '%-40s %10.2f   (%s-%s)\n' "$key" "$(median <"$WORK/values")" \
    "$(quantile 0.1 <"$WORK/values")" "$(quantile 0.9 <"$WORK/values")"
done
printf '%-40s %10.2f   (%s-%s)\n' ffmpeg_parse_us_per_picture "$(median <"$WORK/ffmpeg")" \
  "$(quantile 0.1 <"$WORK/ffmpeg")" "$(quantile 0.9 <"$WORK/ffmpeg")"
for prefix in "" cala955_; do
  if grep -q nan "$WORK/ratio.$prefix"; then
    echo "${prefix}library_to_ffmpeg_ratio: ffmpeg's figure was not positive in a round" \
      "(too noisy a machine)" >&2
    exit 1
  fi
  printf '%-40s %10.2f   (p10-p90 %s)\n' "${prefix}library_to_ffmpeg_ratio" \
    "$(median <"$WORK/ratio.$prefix")" "$(ratio_spread "$WORK/ratio.$prefix")"
done
