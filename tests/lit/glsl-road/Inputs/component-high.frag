#version 430
#extension GL_ARB_enhanced_layouts : require
layout(location = 14, component = 2) in vec2 a;
layout(location = 14) in vec2 b;
layout(location = 15, component = 1) in float c[2];
layout(location = 100, component = 2) in vec2 d;
layout(location = 100) in vec2 e;
in B { layout(location = 40, component = 2) vec2 m; layout(location = 40) vec2 n; } p;
in C { layout(location = 30, component = 3) float k; layout(location = 30) vec3 j; } q[2];
out vec4 o;
void main() {
  o = vec4(a.y, b.x, c[1], d.x) + vec4(e.y, p.m.x, p.n.y, q[0].k) + vec4(q[1].j, 0.0);
}
