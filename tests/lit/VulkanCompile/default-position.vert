// A vertex shader that never writes gl_Position still gives one at location
// 256: (0, 0, 0, 1), stored on entry.
// RUN: glslangValidator -V %s -o %t.spv > /dev/null
// RUN: %pxc --vulkan %t.spv | FileCheck %s
// RUN: %pxc --vulkan --print-ir=translation %t.spv | FileCheck %s --check-prefix=IR
#version 450
layout(location = 0) in vec4 pos;
layout(location = 1) out vec4 tint;
void main() { tint = pos; }

// CHECK: program kind 1
// CHECK: output-ranges: [0,4)
// CHECK: entries 4
// CHECK-NEXT: 0: out source [[POS:[0-9]+]] location 256 r0 component 0 of 4
// CHECK: 3: out source [[POS]] location 256 r3 component 3 of 4
// CHECK-NEXT: output-by-location: 1024:0 1025:1 1026:2 1027:3
// CHECK: insts
// CHECK: mov 12:0.w^0x6(t0),
// CHECK-NEXT: ret

// IR: define {{.*}}main()
// IR-NEXT: L-5:
// IR-NEXT: store <4 x float> <float 0.000000e+00, float 0.000000e+00, float 0.000000e+00, float 1.000000e+00>, {{.*}}@_I11gl_Position
