// With either request option byte 24 or 25, a texel pointer also tells
// whether its texel lies inside the image, and an atomic operation through
// it runs only then; outside, the atomic is skipped and yields zero.
// Without either option nothing changes.
// RUN: glslangValidator -V %s -o %t.spv > /dev/null
// RUN: %pxc --vulkan --image-bounds-checks --steps=54 --dump-spirv-model=steps %t.spv \
// RUN:   | FileCheck %s
// RUN: %pxc --vulkan --bounded-storage-buffer-pointers --steps=54 --dump-spirv-model=steps \
// RUN:   %t.spv | FileCheck %s
// RUN: %pxc --vulkan --steps=54 --dump-spirv-model=steps %t.spv \
// RUN:   | FileCheck %s --check-prefix=OFF
#version 450
layout(local_size_x = 1) in;
layout(set = 0, binding = 0, r32ui) uniform uimage2D counters;
layout(set = 0, binding = 1) buffer Out { uint old; };
void main() { old = imageAtomicAdd(counters, ivec2(gl_GlobalInvocationID.xy), 1u); }

// CHECK: TypeStruct %{{[0-9]+}} "Out" members %[[UINT:[0-9]+]]
// CHECK: ConstantInt %[[ZERO:[0-9]+]] {{.*}} : %[[UINT]] 0x0000000000000000
// CHECK: TypePointer %[[TEXEL:[0-9]+]] {{.*}} storage 11
// CHECK: Block %[[BEFORE:[0-9]+]]
// CHECK: Instruction %[[COORD:[0-9]+]] {{.*}} op 124
// CHECK: Instruction %[[ATOMIC:[0-9]+]] {{.*}} op 234 %[[POINTER:[0-9]+]]
// CHECK: op 62 %{{[0-9]+}} %[[RESULT:[0-9]+]]
// CHECK: TypeBool %[[BOOL:[0-9]+]]
// CHECK: TypeStruct %[[PAIR:[0-9]+]] {{.*}} members %[[TEXEL]] %[[BOOL]] member 0 "varPtr" {} member 1 "isInBounds" {}
// CHECK: Instruction %[[BOTH:[0-9]+]] {{.*}} : %[[PAIR]] op 60 %{{[0-9]+}} %[[COORD]]
// CHECK: Instruction %[[INSIDE:[0-9]+]] {{.*}} op 81 %[[BOTH]] 1
// CHECK: Instruction %[[POINTER]] {{.*}} op 81 %[[BOTH]] 0
// CHECK: Block %[[TAKEN:[0-9]+]]
// CHECK: Block %[[AFTER:[0-9]+]]
// CHECK: op 250 %[[INSIDE]] %[[TAKEN]] %[[AFTER]]
// CHECK: Instruction %[[RESULT]] {{.*}} op 245 %[[ATOMIC]] %[[TAKEN]] %[[ZERO]] %[[BEFORE]]

// OFF-NOT: "isInBounds"
// OFF-NOT: op 250
