#!/usr/bin/env bash
# Feeds mutated SPIR-V modules to two roads, each mutation in a child
# process, and counts the mutations that end the process (a signal or an
# exit inside the SPIR-V reader). The OpenCL entries take
# tests/fuzz/spirv/*.spv; the Vulkan road (its reader, then the whole
# compile with a pipeline layout made from the module's decorations, as
# tests/fuzz/SpvCompileFuzzTarget does it) takes the compile sweep's
# modules: glslang's modules of the reader tests and the held-out shaders
# (<build-dir>/tests/unit/spirv/{reader,held-out}-shaders). The
# OpenCL modules are
# made from tests/bench/ocl_kernels and tests/lit/OCLImport with
#   clang-14 -cc1 -triple spir64 -cl-std=CL2.0 -finclude-default-header \
#     -fdeclare-opencl-builtins -emit-llvm-bc -O2 K.cl -o K.bc
#   llvm-spirv-14 K.bc -o K.spv
# (-O0 for atomics.spv). The mutations that once ended the process are
# replayed by the ctest spirv_mutation_replay_tests.
#   scripts/spirv-mutation-run.sh [per-module] [first-seed] [build-dir]
#   (default 1200 mutations of each module from seed 0, three workers)
set -euo pipefail
cd "$(dirname "$0")/.."
count=${1:-1200}
first=${2:-0}
out=${3:-build}
ninja -C "$out" spirv_mutation_run spirv_reader_modules >/dev/null
run=$out/tests/fuzz/spirv_mutation_run
workers=3
share=$(((count + workers - 1) / workers))
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
# road-name, run flags, modules
road() {
  local name=$1 flag=$2
  shift 2
  for w in $(seq 0 $((workers - 1))); do
    "$run" $flag $((first + w * share)) "$share" "$@" >"$tmp/$name.$w.txt" &
  done
  wait
  echo "== $name"
  grep -hv '^runs' "$tmp/$name".*.txt | sort -k1,1 -k2n || true
  awk '/^runs/ { r += $2; s += $4; f += $6 } END { printf "%d runs, %d signalled, %d exited\n", r, s, f }' \
    "$tmp/$name".*.txt
}
road opencl "" tests/fuzz/spirv/*.spv
road vulkan --vulkan "$out"/tests/unit/spirv/reader-shaders/*.spv \
  "$out"/tests/unit/spirv/held-out-shaders/*.spv
