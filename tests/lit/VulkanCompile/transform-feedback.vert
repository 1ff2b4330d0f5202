// Captured outputs keep their whole rows with their buffer offsets, even one
// the shader never writes: that one gets a zero initialiser, written first.
// RUN: glslangValidator -V %s -o %t.spv > /dev/null
// RUN: %pxc --vulkan %t.spv | FileCheck %s
// RUN: %pxc --vulkan --dump-spirv-model=steps %t.spv | FileCheck %s --check-prefix=MODEL
#version 450
layout(xfb_buffer = 0, xfb_stride = 32) out;
layout(location = 0, xfb_offset = 16) out vec4 captured;
layout(location = 1, xfb_offset = 0) out vec4 unwritten;
layout(location = 0) in vec4 pos;
void main() { gl_Position = pos; captured = pos * 2.0; }

// CHECK: program kind 1
// CHECK: output-ranges: [0,4) [4,8) [8,12)
// CHECK: entries 16
// CHECK: 8: out source [[CAPTURED:[0-9]+]] location 0 r4 component 0 of 4 xfb 0 offset 16 stride 32
// CHECK: 11: out source [[CAPTURED]] location 0 r7 component 3 of 4 xfb 0 offset 28 stride 32
// CHECK-NEXT: 12: out source [[UNWRITTEN:[0-9]+]] location 1 r8 component 0 of 4 xfb 0 offset 0 stride 32
// CHECK: 15: out source [[UNWRITTEN]] location 1 r11 component 3 of 4 xfb 0 offset 12 stride 32
// CHECK: insts
// CHECK-NEXT: func
// CHECK-NEXT: label
// CHECK-NEXT: mov 12:8.x(t0), 15:0x0.xxxx(t0)
// CHECK: mov 12:8.w^0x6(t0), 15:0x0.xxxx(t0)

// MODEL: Variable {{.*}} "captured" : {{.*}} storage 3 decorations {30 0, 36 0, 37 32, 10000 16}
// MODEL: Variable {{.*}} "unwritten" : {{.*}} storage 3 init %[[ZERO:[0-9]+]] decorations {30 1, 36 0, 37 32, 10000 0}
// MODEL: ConstantComposite %[[ZERO]] {{.*}} %[[ZF:[0-9]+]] %[[ZF]] %[[ZF]] %[[ZF]] uses
// MODEL: op 62 %{{[0-9]+}} %[[ZERO]]
