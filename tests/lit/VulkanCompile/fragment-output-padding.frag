// A fragment output array is padded to 16 bytes an element, so its second
// element starts at the next register row.
// RUN: glslangValidator -V %s -o %t.spv > /dev/null
// RUN: %pxc --vulkan %t.spv | FileCheck %s
// RUN: %pxc --vulkan --print-ir=translation %t.spv | FileCheck %s --check-prefix=IR
#version 450
layout(location = 0) out vec2 colours[2];
void main() { colours[0] = vec2(0.5); colours[1] = vec2(0.25); }

// CHECK: program kind 0
// CHECK: output-ranges: [0,6)
// CHECK: insts
// CHECK: mov 6:0.xy^0x2(t0), 15:0x3f000000.xxxx(t0)
// CHECK-NEXT: mov 6:1.xy^0x2(t0), 15:0x3e800000.xxxx(t0)

// IR: @"_I7coloursA2_[Dv2_fjj>" = external addrspace(15) global [2 x { <2 x float>, i32, i32 }]
// IR: store <2 x float> <float 2.500000e-01, float 2.500000e-01>, {{.*}}, i32 0, i32 1, i32 0)
