#version 450
// Outputs for the interface recording: a vector, a 64-bit vector, a
// captured block with members 16 bytes apart, an array of captured blocks,
// a block with an unused member, and the per-vertex built-ins.
layout(location = 1) out vec3 v;
layout(location = 2) flat out dvec2 dv;
layout(location = 4, xfb_buffer = 0, xfb_stride = 32) out Captured {
  layout(xfb_offset = 0) float a;
  layout(xfb_offset = 16) float b;
} captured;
layout(location = 6, xfb_buffer = 1, xfb_stride = 16) out Element {
  layout(xfb_offset = 0) vec4 x;
} elements[2];
layout(location = 10) out Two {
  float unused;
  float used;
} two;
invariant gl_Position;
void main() {
  v = vec3(1.0);
  dv = dvec2(2.0);
  captured.a = 3.0;
  captured.b = 4.0;
  elements[0].x = vec4(5.0);
  elements[1].x = vec4(6.0);
  two.used = 7.0;
  gl_Position = vec4(0.0);
}
