#!/usr/bin/env bash
# The encode demo: raw frames through the codec library's TIDE627 encoder on
# a stand-in node whose core encodes with libx264/libx265, the flushed
# outputs joined into an Annex B stream, then checked honestly for what the
# stand-in gives. The coded bits are libavcodec's, so the checks prove that
# the feed, the reorder queue and the flush deliver every picture, in
# order, unaltered:
#   - the stream equals ffmpeg's own encode with the same settings;
#   - ffmpeg decodes it to as many frames as went in, with a PSNR against
#     the input above the floor the fixed QP gives;
#   - the library's own TIDE5 decoder (stand-in TIDE517, libavcodec inside)
#     gives the same pictures as ffmpeg's decode.
# Run after scripts/build.sh (or scripts/demo.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}
ninja -C "$BUILD_DIR" -j2 tide6_encode_demo tide5_decode_demo >/dev/null
FRAMES=${FRAMES:-36}
QP=22            # the stand-in core's fixed QP (tide6_core.h)
PSNR_FLOOR=35    # dB; QP 22 on testsrc2 stays well above it
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Per-picture FNV-1a checksums of 320x240 NV12 frames, as tide5_decode_demo
# prints them.
nv12_checksums() {
  python3 - "$1" <<'EOF'
import sys
data = open(sys.argv[1], 'rb').read()
size = 320 * 240 * 3 // 2
for n in range(len(data) // size):
    h = 2166136261
    for b in data[n * size:(n + 1) * size]:
        h = ((h ^ b) * 16777619) & 0xFFFFFFFF
    print('%08x' % h)
EOF
}

echo "Encoding $FRAMES raw 320x240 frames through the codec library (stand-in TIDE627 core):"
failed=0
for codec in 264 265; do
  if [ "$codec" = 264 ]; then
    format=h264; encoder="libx264 -qp $QP"; hevc=""
  else
    format=hevc; hevc=hevc
    encoder="libx265 -x265-params qp=$QP:bframes=0:pools=none:frame-threads=1:log-level=error"
  fi
  for pix in yuv420p nv12; do
    in="$work/in_$pix.yuv"
    out="$work/out_$pix.$codec"
    ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i testsrc2=size=320x240 \
      -frames:v "$FRAMES" -pix_fmt "$pix" -f rawvideo "$in"
    VPU_LOG_LEVEL=0 "$BUILD_DIR/tests/codec/encoder/tide6_encode_demo" "$in" 320x240 "$pix" \
      "$out" 2>/dev/null | sed 's/^/  /'
    ffmpeg -nostdin -hide_banner -loglevel error -y -f rawvideo -pix_fmt "$pix" -s 320x240 -r 25 \
      -i "$in" -pix_fmt yuv420p -preset ultrafast -tune zerolatency -bf 0 -threads 1 \
      -c:v $encoder -f "$format" "$work/ref.$codec"
    same=$(cmp -s "$out" "$work/ref.$codec" && echo "identical to" || echo "DIFFERENT from")
    ffmpeg -nostdin -hide_banner -loglevel error -y -f "$format" -i "$out" -f rawvideo \
      -pix_fmt yuv420p "$work/dec.yuv"
    decoded=$(($(stat -c %s "$work/dec.yuv") / (320 * 240 * 3 / 2)))
    psnr=$(ffmpeg -nostdin -hide_banner -f rawvideo -pix_fmt yuv420p -s 320x240 -i "$work/dec.yuv" \
      -f rawvideo -pix_fmt "$pix" -s 320x240 -i "$in" -lavfi psnr -f null - 2>&1 |
      sed -n 's/.*average:\([0-9.inf]*\).*/\1/p')
    ffmpeg -nostdin -hide_banner -loglevel error -y -f "$format" -i "$out" -f rawvideo \
      -pix_fmt nv12 "$work/dec_nv12.yuv"
    nv12_checksums "$work/dec_nv12.yuv" >"$work/ffmpeg.sums"
    VPU_LOG_LEVEL=0 "$BUILD_DIR/tests/codec/decoder/tide5_decode_demo" "$out" $hevc 2>/dev/null |
      sed -n 's/.*checksum \([0-9a-f]*\)$/\1/p' >"$work/tide5.sums"
    tide5="NOT equal"
    if [ "$(wc -l <"$work/tide5.sums")" = "$FRAMES" ] && cmp -s "$work/ffmpeg.sums" "$work/tide5.sums"; then
      tide5="equal"
    fi
    echo "  $format from $pix: $decoded of $FRAMES frames decoded, PSNR $psnr dB (floor" \
      "$PSNR_FLOOR), $same ffmpeg's own encode, TIDE5 decode $tide5 to ffmpeg's"
    if [ "$decoded" != "$FRAMES" ] || [ "$same" != "identical to" ] || [ "$tide5" != "equal" ] ||
      ! awk -v p="$psnr" -v f="$PSNR_FLOOR" 'BEGIN { exit !(p == "inf" || p + 0 > f) }'; then
      failed=1
    fi
  done
done
exit $failed
