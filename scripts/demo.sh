#!/usr/bin/env bash
# Installs the dependencies, builds, and runs the demo.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}
bash scripts/install-deps.sh
bash scripts/build.sh >/dev/null
"$BUILD_DIR/tools/pxopt/pxopt" --demo samples/cost-model.ll

# One small OpenCL kernel through clang and the OpenCL pipeline into the
# Polyvex writer: its program-scope data and one record per kernel.
CLANG=${CLANG:-/usr/lib/llvm-14/bin/clang}
echo
echo "Polyvex listing of two small OpenCL kernels:"
"$CLANG" -cc1 -triple spir64 -emit-llvm -O0 -disable-O0-optnone -finclude-default-header \
  -disable-llvm-passes -cl-std=CL2.0 -x cl -o - - <<'EOF' |
extern global int table[4];
global int *cursor = &table[1];
global int table[4] = {1, 2, 3, 4};

kernel void pick(int i) { cursor = &table[i & 3]; }
kernel void scale(global int *data) { data[get_global_id(0)] *= *cursor; }
EOF
  sed -e 's/^target triple = .*/target triple = "zyt64"/' -e 's/^target datalayout = .*//' |
  "$BUILD_DIR/tools/pxopt/pxopt" -passes=opencl-pipeline -polyvex-listing

# One kernel built into an executable by pxc and finalised through the
# back end: its listing, its input map and its compile log.
echo
echo "One OpenCL kernel built and finalised by pxc:"
"$BUILD_DIR/tools/pxc/pxc" - <<'EOF'
kernel void scale(global int *data, int factor, int i) { data[i] *= factor; }
EOF

# A decode session through the codec library on a stand-in TIDE517 node: a
# short H.264 stream made now, decoded picture by picture into NV12 surfaces.
echo
echo "Decoding a short H.264 stream through the codec library (stand-in TIDE517 core):"
stream_dir=$(mktemp -d)
trap 'rm -rf "$stream_dir"' EXIT
ffmpeg -nostdin -hide_banner -loglevel error -f lavfi -i testsrc2=size=320x240 -frames:v 8 -bf 0 \
  -pix_fmt yuv420p -c:v libx264 -f h264 "$stream_dir/demo.264"
VPU_LOG_LEVEL=0 "$BUILD_DIR/tests/codec/decoder/tide5_decode_demo" "$stream_dir/demo.264" 2>/dev/null

# --- CALA955 decoding (appended by the CALA955 work; kept apart from the
# blocks above) ---
# The same H.264 stream on a stand-in CALA955 node, which is reached only
# when named: VPU_NODE names node 1. The checksums equal the TIDE517 ones.
echo
echo "Decoding the same stream on a stand-in CALA955 node named by VPU_NODE:"
VPU_NODE=1 VPU_LOG_LEVEL=0 "$BUILD_DIR/tests/codec/decoder/tide5_decode_demo" "$stream_dir/demo.264" \
  --core=CALA955 2>/dev/null
