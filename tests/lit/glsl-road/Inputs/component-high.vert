#version 430
#extension GL_ARB_enhanced_layouts : require
layout(location = 14, component = 2) out vec2 a;
layout(location = 14) out vec2 b;
layout(location = 15, component = 1) out float c[2];
layout(location = 100, component = 2) out vec2 d;
layout(location = 100) out vec2 e;
out B { layout(location = 40, component = 2) vec2 m; layout(location = 40) vec2 n; } p;
out C { layout(location = 30, component = 3) float k; layout(location = 30) vec3 j; } q[2];
void main() {
  a = vec2(1.0);
  b = vec2(2.0);
  c[0] = 3.0;
  c[1] = 4.0;
  d = vec2(5.0);
  e = vec2(6.0);
  p.m = vec2(7.0);
  p.n = vec2(8.0);
  q[0].k = 9.0;
  q[1].j = vec3(10.0);
  gl_Position = vec4(0.0);
}
