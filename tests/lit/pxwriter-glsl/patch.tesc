// A tessellation control shader copying its control points and setting the
// levels: each input control point is read through its base (286) and
// written through the output control points' base (287, 290). The
// control-point index is temporary 0, which no value of the shader gets.
// RUN: %pxc %s --print-ir=writer > %t.ll
// RUN: %pxopt -passes=px-writer -polyvex-listing %t.ll | FileCheck %s --implicit-check-not=problem: \
// RUN:   --implicit-check-not='{{: [a-z.]+ 0:0\.[xyzw]+\(t[0-46-9]}}'
#version 430
layout(vertices = 3) out;
layout(location = 0) in vec3 vNormal[];
layout(location = 0) out vec3 tcNormal[];
uniform float level;
void main() {
  gl_out[gl_InvocationID].gl_Position = gl_in[gl_InvocationID].gl_Position;
  tcNormal[gl_InvocationID] = vNormal[gl_InvocationID];
  barrier();
  if (gl_InvocationID == 0) {
    gl_TessLevelOuter[0] = level;
    gl_TessLevelOuter[1] = level;
    gl_TessLevelOuter[2] = level;
    gl_TessLevelInner[0] = level;
  }
}

// CHECK-LABEL: record 0 kernel "glsl_main"
// CHECK: kind 21 reg 0 array 4 components 1/1
// CHECK-NEXT: kind 21 reg 1 array 2 components 1/1
// CHECK: mov 0:0.x(t5), 15:0x0.xxxx(t4)
// CHECK-NEXT: cp.in.base 0:[[IN:[0-9]+]].x(t4), 0:[[IN]].y{{.*}}, 22:0.xxxx(t0 i6:0)
// CHECK: cp.sp.ld
// CHECK: cp.out.base
// CHECK-NEXT: cp.out.st 23:0.xyzw
// CHECK: cp.out.st 23:0.xyz(t0)
// CHECK: ret
