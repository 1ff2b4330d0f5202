// A tessellation evaluation shader interpolating its patch: every
// control-point array load moves its address into the control-point index
// (temporary 0, which no value of the shader gets) and reads the array with
// opcode 284.
// RUN: %pxc %s --print-ir=writer > %t.ll
// RUN: %pxopt -passes=px-writer -polyvex-listing %t.ll | FileCheck %s --implicit-check-not=problem: \
// RUN:   --implicit-check-not='{{: [a-z.]+ 0:0\.[xyzw]+\(t[0-46-9]}}'
#version 430
layout(triangles, equal_spacing, ccw) in;
layout(location = 0) in vec3 tcNormal[];
layout(location = 0) out vec3 teNormal;
void main() {
  vec3 b = gl_TessCoord;
  gl_Position = b.x * gl_in[0].gl_Position + b.y * gl_in[1].gl_Position + b.z * gl_in[2].gl_Position;
  teNormal = normalize(b.x * tcNormal[0] + b.y * tcNormal[1] + b.z * tcNormal[2]);
}

// CHECK-LABEL: record 0 kernel "glsl_main"
// CHECK: kind 12 reg 0 array 0 components 4/4 start 0
// CHECK: kind 23 reg 0 array 0 components 1/1
// CHECK: mov 0:0.x(t5), 0:{{[1-9][0-9]*}}.xxxx(t4)
// CHECK-NEXT: cp.ld 0:{{[0-9]+}}.xyzw{{.*}}, 22:0.xxxx(t0), 22:0.xyzw(t0 i6:0)
// CHECK-COUNT-5: cp.ld
// CHECK: rsq
// CHECK: ret
