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
