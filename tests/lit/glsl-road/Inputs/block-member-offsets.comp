#version 430
#extension GL_ARB_enhanced_layouts : require
layout(local_size_x = 1) in;
struct T { vec2 p; float q; };
layout(std140, binding = 0) uniform U {
  layout(offset = 16) float a;
  layout(offset = 32) float b;
  vec3 c;
  layout(offset = 80, align = 32) vec2 d;
  layout(offset = 128) mat3 m;
  layout(offset = 192) float e[2];
  layout(offset = 240) T t;
  layout(offset = 272) float f;
};
layout(std430, binding = 1) buffer S {
  layout(offset = 8) double x;
  dvec3 y;
  layout(offset = 72) float z[3];
  layout(offset = 96) dmat2 w;
  float g;
  layout(offset = 136) T r;
  layout(offset = 160) float last;
} s;
void main() {
  s.last = a + b + c.x + d.x + m[0][0] + e[1] + t.q + f + float(s.x + s.y.x) + s.z[1] +
           float(s.w[0][0]) + s.g + s.r.q;
}
