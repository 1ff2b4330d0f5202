// A tessellation evaluation shader reads its per-vertex inputs through the
// control-point base function and leaves its position at location 256.
// RUN: glslangValidator -V %s -o %t.spv > /dev/null
// RUN: %pxc --vulkan %t.spv | FileCheck %s
#version 450
layout(triangles) in;
layout(location = 1) in vec4 tintIn[];
layout(location = 1) out vec4 tint;
void main() {
  gl_Position = gl_TessCoord.x * gl_in[0].gl_Position +
                gl_TessCoord.y * gl_in[1].gl_Position +
                gl_TessCoord.z * gl_in[2].gl_Position;
  tint = tintIn[0];
}

// CHECK: program kind 5
// CHECK: output-ranges: [0,4)
// CHECK: entries 4
// CHECK-NEXT: 0: out source {{[0-9]+}} location 256 r0 component 0 of 4
// CHECK: insts
// CHECK: cp.out.base
// CHECK: cp.out.ld
