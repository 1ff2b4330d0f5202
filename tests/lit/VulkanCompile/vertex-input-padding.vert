// Vertex inputs are padded to 16 bytes a location: each column of a mat2
// takes a row of four registers, of which it uses two. A 16-bit input is read
// widened to 32 bits and narrowed into a private copy.
// RUN: glslangValidator -V %s -o %t.spv > /dev/null
// RUN: %pxc --vulkan %t.spv | FileCheck %s
// RUN: %pxc --vulkan --print-ir=translation %t.spv | FileCheck %s --check-prefix=IR
#version 450
#extension GL_EXT_shader_explicit_arithmetic_types : require
layout(location = 0) in mat2 m;
layout(location = 2) in vec2 v;
layout(location = 3) in i16vec2 small;
void main() { gl_Position = vec4(m * v, float(small.x), float(small.y)); }

// CHECK: input-ranges: [0,8) [8,10) [12,14)
// CHECK: entries
// CHECK-NEXT: 0: in source [[M:[0-9]+]] location 0 r0 component 0 of 2
// CHECK-NEXT: 1: in source [[M]] location 0 r1 component 1 of 2
// CHECK-NEXT: 2: in source [[M]] location 1 r4 component 0 of 2
// CHECK-NEXT: 3: in source [[M]] location 1 r5 component 1 of 2
// CHECK-NEXT: 4: in source {{[0-9]+}} location 2 r8 component 0 of 2
// CHECK: input-by-location: 0:0 1:1 4:2 5:3 8:4 9:5

// IR-DAG: %m2x2p8 = type { [2 x { <2 x float>, i32, i32 }] }
// IR-DAG: @_I1m6m2x2p8 = external addrspace(12) constant %m2x2p8
// IR-DAG: @_I12small.narrowDv2_s = internal global <2 x i16>
// IR-DAG: @_I5smallDv2_i = external addrspace(12) constant <2 x i32>
// IR: define {{.*}}main()
// IR: load <2 x i32>, {{.*}}@_I5smallDv2_i
// IR: store <2 x i16> {{.*}}@_I12small.narrowDv2_s
