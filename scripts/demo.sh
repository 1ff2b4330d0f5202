#!/usr/bin/env bash
# Installs the dependencies, builds the programs the demo runs (not the
# tests), and shows the system: a GLSL shader checked, another compiled to
# hardware code, OpenCL kernels
# compiled, listed, finalised and run in the stand-in back end, a SPIR-V
# module, an error case, a video decode and a video encode. Each part below is one block;
# later parts join at the end.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}
CLANG=${CLANG:-/usr/lib/llvm-14/bin/clang}
bash scripts/install-deps.sh
start=$(date +%s)
bash scripts/build.sh pxc pxopt glslpp ocl_run_demo tide5_decode_demo tide6_encode_demo >/dev/null
echo "built the demo's programs in $(($(date +%s) - start)) s"
PXC="$BUILD_DIR/tools/pxc/pxc"
PXOPT="$BUILD_DIR/tools/pxopt/pxopt"
GLSLPP="$BUILD_DIR/tools/glslpp/glslpp"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

section() { printf '\n== %s\n' "$1"; }
# Runs a command that is expected to fail and shows its exit status.
show_failure() {
  local status=0
  "$@" || status=$?
  echo "(exit status $status)"
}

# --- The zyt targets and the cost model -------------------------------------
section "The zyt targets, their data layouts and the cost model (pxopt --demo)"
"$PXOPT" --demo samples/cost-model.ll

# --- GLSL: one shader accepted, one refused ---------------------------------
section "A GLSL fragment shader checked by glslpp (accepted)"
cat >"$work/tint.frag" <<'EOF'
#version 310 es
precision mediump float;
uniform vec4 tint;
in vec2 uv;
out vec4 colour;
void main() { colour = tint * vec4(uv, 0.0, 1.0); }
EOF
cat "$work/tint.frag"
"$GLSLPP" "$work/tint.frag"
section "The same shader with a type error (refused, as glslangValidator would)"
sed 's/vec4(uv, 0.0, 1.0)/vec3(uv, 1.0)/' "$work/tint.frag" >"$work/broken.frag"
show_failure "$GLSLPP" "$work/broken.frag"

# --- GLSL: the whole road ----------------------------------------------------
# A compute shader through the graphics driver's compile entry: front end,
# IR generation, Polyvex writer, program assembly and the stand-in back
# end; the records the back end received and the interface table.
section "A GLSL compute shader compiled as the graphics driver does (pxc)"
cat >"$work/blur.comp" <<'EOF'
#version 310 es
layout(local_size_x = 64) in;
layout(std430, binding = 0) readonly buffer Source { float values[]; } source;
layout(std430, binding = 1) writeonly buffer Target { float values[]; } target;
shared float tile[64];
void main() {
  uint i = gl_LocalInvocationID.x;
  tile[i] = source.values[gl_GlobalInvocationID.x];
  barrier();
  float left = tile[i == 0u ? 0u : i - 1u];
  float right = tile[i == 63u ? 63u : i + 1u];
  target.values[gl_GlobalInvocationID.x] = (left + tile[i] + right) / 3.0;
}
EOF
cat "$work/blur.comp"
"$PXC" "$work/blur.comp" --interface-table | sed -n '1,12p;/^interface table/,$p'

# --- OpenCL C into the Polyvex writer ---------------------------------------
# Two small kernels through clang and the OpenCL pipeline into the writer:
# the program-scope data and one record per kernel.
section "Polyvex listing of two small OpenCL kernels (clang, then pxopt)"
"$CLANG" -cc1 -triple spir64 -emit-llvm -O0 -disable-O0-optnone -finclude-default-header \
  -disable-llvm-passes -cl-std=CL2.0 -x cl -o - - <<'EOF' |
extern global int table[4];
global int *cursor = &table[1];
global int table[4] = {1, 2, 3, 4};

kernel void pick(int i) { cursor = &table[i & 3]; }
kernel void scale(global int *data) { data[get_global_id(0)] *= *cursor; }
EOF
  sed -e 's/^target triple = .*/target triple = "zyt64"/' -e 's/^target datalayout = .*//' |
  "$PXOPT" -passes=opencl-pipeline -polyvex-listing

# --- A kernel built, finalised and run --------------------------------------
section "An OpenCL kernel built, finalised and run in the stand-in back end"
"$BUILD_DIR/tests/unit/api/ocl_run_demo"

# --- SPIR-V through pxc ------------------------------------------------------
section "An OpenCL SPIR-V module (clang and llvm-spirv) built by pxc"
cat >"$work/clamp.cl" <<'EOF'
kernel void clamp_all(global int *data, int low, int high) {
  size_t i = get_global_id(0);
  data[i] = clamp(data[i], low, high);
}
EOF
"$CLANG" -cc1 -triple spir64 -cl-std=CL1.2 -finclude-default-header -fdeclare-opencl-builtins \
  -emit-llvm-bc -O0 -o "$work/clamp.bc" "$work/clamp.cl"
llvm-spirv-14 "$work/clamp.bc" -o "$work/clamp.spv"
"$PXC" "$work/clamp.spv" | grep -E '^kernel |^  insts |^hardware code|^input map'

# --- Error cases -------------------------------------------------------------
section "Error cases: a build error (status 3) and an unsupported built-in (status 2)"
printf 'kernel void k(global int *p) { p[0] = q; }\n' >"$work/error.cl"
show_failure "$PXC" "$work/error.cl"
printf 'kernel void k(read_only image2d_t i, global int *p) { p[0] = get_image_num_mip_levels(i); }\n' \
  >"$work/mips.cl"
show_failure "$PXC" "$work/mips.cl"

# --- Video decode -------------------------------------------------------------
# A decode session through the codec library on a stand-in TIDE517 node: a
# short H.264 stream made now, decoded picture by picture into NV12 surfaces.
section "Decoding a short H.264 stream through the codec library (stand-in TIDE517 core)"
ffmpeg -nostdin -hide_banner -loglevel error -f lavfi -i testsrc2=size=320x240 -frames:v 8 -bf 0 \
  -pix_fmt yuv420p -c:v libx264 -f h264 "$work/demo.264"
VPU_LOG_LEVEL=0 "$BUILD_DIR/tests/codec/decoder/tide5_decode_demo" "$work/demo.264" 2>/dev/null

# --- CALA955 decoding ----------------------------------------------------------
# The same H.264 stream on a stand-in CALA955 node, which is reached only
# when named: VPU_NODE names node 1. The checksums equal the TIDE517 ones.
section "Decoding the same stream on a stand-in CALA955 node named by VPU_NODE"
VPU_NODE=1 VPU_LOG_LEVEL=0 "$BUILD_DIR/tests/codec/decoder/tide5_decode_demo" "$work/demo.264" \
  --core=CALA955 2>/dev/null

# --- Video encode ----------------------------------------------------------------
# Raw frames through the TIDE627 encoder on a stand-in node, the stream
# checked against ffmpeg's own encode and decode (scripts/demo-encode.sh).
section "Encoding raw frames through the codec library (stand-in TIDE627 core)"
FRAMES=12 BUILD_DIR="$BUILD_DIR" bash scripts/demo-encode.sh
