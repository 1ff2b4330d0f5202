// Storage images with formats, and atomics through texel pointers, through
// the whole compile: image stores, reads and atomics on texel addresses in
// the listing, with and without the image steps.
// RUN: glslangValidator -V %s -o %t.spv > /dev/null
// RUN: %pxc --vulkan %t.spv | FileCheck %s
// RUN: %pxc --vulkan %no-image-steps %t.spv | FileCheck %s
#version 450
layout(local_size_x = 8, local_size_y = 8) in;
layout(set = 0, binding = 0, rgba8) uniform readonly image2D source;
layout(set = 0, binding = 1, rgba16f) uniform writeonly image2D target;
layout(set = 0, binding = 2, r32ui) uniform uimage2D histogram;
layout(set = 0, binding = 3, rgba32f) uniform image3D volume;
layout(set = 0, binding = 4, r32i) uniform iimageBuffer totals;
void main() {
  ivec2 at = ivec2(gl_LocalInvocationID.xy);
  vec4 texel = imageLoad(source, at);
  imageStore(target, at, texel * 0.5);
  imageAtomicAdd(histogram, ivec2(int(texel.x * 255.0), 0), 1u);
  vec4 v = imageLoad(volume, ivec3(at, 1));
  imageStore(volume, ivec3(at, 2), v + texel);
  imageAtomicMax(totals, at.x, at.y);
}

// CHECK: program kind 3
// CHECK-DAG: : img.st {{.*}}
// CHECK-DAG: : smp.l {{.*}}
// CHECK-DAG: : texel.addr {{.*}}
// CHECK-DAG: : atom.t.add {{.*}}
// CHECK-DAG: : atom.t.max {{.*}}
