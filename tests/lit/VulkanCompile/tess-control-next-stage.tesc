// A tessellation control shader compiles when the request names an
// evaluation stage; without one, or feeding the fragment stage directly,
// it is refused with a message and pxc exits with status 1.
// RUN: glslangValidator -V %s -o %t.spv > /dev/null
// RUN: %pxc --vulkan --stage-mask 0x6 %t.spv | FileCheck %s
// RUN: not %pxc --vulkan %t.spv 2>&1 | FileCheck %s --check-prefix=ALONE
// RUN: not %pxc --vulkan --stage-mask 0x12 %t.spv 2>&1 | FileCheck %s --check-prefix=FRAGMENT
#version 450
layout(vertices = 3) out;
layout(location = 1) in vec4 tintIn[];
layout(location = 1) out vec4 tintOut[];
void main() {
  gl_out[gl_InvocationID].gl_Position = gl_in[gl_InvocationID].gl_Position;
  tintOut[gl_InvocationID] = tintIn[gl_InvocationID];
  gl_TessLevelOuter[0] = 1.0;
  gl_TessLevelOuter[1] = 1.0;
  gl_TessLevelOuter[2] = 1.0;
  gl_TessLevelInner[0] = 1.0;
}

// CHECK: program kind 4
// CHECK: insts
// CHECK: cp.in.base
// CHECK: mov 21:0.x(t0), 15:0x3f800000
// CHECK: mov 21:1.x(t0), 15:0x3f800000
// CHECK: ret

// ALONE: pxc: error: {{.*}}.spv: per-vertex outputs of a tessellation control shader need an evaluation stage to read them
// FRAGMENT: pxc: error: {{.*}}.spv: a tessellation control shader cannot feed the fragment stage
