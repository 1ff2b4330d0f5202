// A vertex shader's output slots sit at the words its code writes: the
// position in 0-3 (the words the writer reserves for it), then the outputs
// in the writer's order; the back end keeps every written component, and
// each output entry gets the hardware register of its slot.
// RUN: %pxc %s --interface-table --output-slots | FileCheck %s
#version 310 es
in highp vec4 p;
out highp vec2 uv;
out highp vec3 col;
void main() { gl_Position = p; uv = p.xy; col = p.xyz; }

// CHECK: shader vertex
// CHECK: mov 12:0.x(t0)
// CHECK: mov 12:0.w^0x6(t0)
// CHECK: "uv" storage 10 {{.*}} register 0 {{.*}} hw 7 flags
// CHECK: "col" storage 10 {{.*}} register 4 {{.*}} hw 4 flags
// CHECK: "gl_Position" storage 10 {{.*}} hw 0 flags
// CHECK: output slots
// CHECK-NEXT: key 0 count 4 first 0 write 0xf used 0xf code 8
// CHECK-NEXT: key 1 count 2 first 7 write 0x3 used 0x3 code 17
// CHECK-NEXT: key 2 count 3 first 4 write 0x7 used 0x7 code 17
