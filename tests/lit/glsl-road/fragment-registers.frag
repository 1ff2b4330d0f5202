// A fragment shader's outputs are written at the registers their locations
// name; each input names the register the code reads it from (the code
// takes the vec3 before the vec2), and the input it never reads is
// reported unread (flag 0x10).
// RUN: %pxc %s --interface-table | FileCheck %s
#version 310 es
precision highp float;
in vec2 uv;
in vec3 col;
in vec4 never;
layout(location = 2) out vec4 c2;
layout(location = 0) out vec4 c0;
void main() { c0 = vec4(uv, 0.0, 1.0); c2 = vec4(col, 1.0); }

// CHECK: shader fragment
// CHECK-DAG: mov 6:0.x(t0)
// CHECK-DAG: mov 6:2.x(t0)
// CHECK: "uv" storage 11 {{.*}} register 0 {{.*}} hw 4 flags 0x0
// CHECK-NEXT: "col" storage 11 {{.*}} register 4 {{.*}} hw 0 flags 0x0
// CHECK-NEXT: "never" storage 11 {{.*}} hw -1 flags 0x10
// CHECK: "c2" storage 12 {{.*}} register 8
// CHECK: "c0" storage 12 {{.*}} register 0
