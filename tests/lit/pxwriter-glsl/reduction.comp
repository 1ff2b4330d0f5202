// A compute shader reducing a storage buffer through shared memory: global
// loads and stores of the two buffers, local transfers of the shared
// array, two barriers with a fence between, and an image store.
// RUN: %pxc %s --print-ir=writer > %t.ll
// RUN: %pxopt -passes=px-writer -polyvex-listing %t.ll | FileCheck %s --implicit-check-not=problem:
#version 430
layout(local_size_x = 64) in;
layout(std430, binding = 0) buffer Data { float values[]; };
layout(std430, binding = 1) buffer Result { float sums[]; };
layout(binding = 2, r32f) uniform image2D target;
shared float partial[64];
void main() {
  uint i = gl_LocalInvocationID.x;
  partial[i] = values[gl_GlobalInvocationID.x];
  barrier();
  for (uint s = 32u; s > 0u; s >>= 1u) {
    if (i < s)
      partial[i] += partial[i + s];
    memoryBarrierShared();
    barrier();
  }
  if (i == 0u) {
    sums[gl_WorkGroupID.x] = partial[0];
    imageStore(target, ivec2(gl_WorkGroupID.xy), vec4(partial[0]));
  }
}

// CHECK-LABEL: record 0 kernel "glsl_main"
// CHECK: resources 4
// CHECK-NEXT: bank 0 kind 25
// CHECK-NEXT: bank 1 kind 25
// CHECK-NEXT: kind 20 reg 0 array 64
// CHECK: ld.g
// CHECK-NEXT: l.xfer 20:0.x
// CHECK: barrier
// CHECK: l.xfer
// CHECK: fence
// CHECK-NEXT: barrier
// CHECK: st.g
// CHECK: img.st
// CHECK: ret
