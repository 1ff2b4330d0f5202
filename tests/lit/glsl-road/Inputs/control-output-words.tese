#version 430
layout(triangles) in;
struct S { float f; vec2 g; };
layout(location = 3) in vec4 a[];
layout(location = 1) in vec2 b[];
in float c[];
in mat2 m[];
in S s[];
in float e[][2];
in VB { vec4 x; float y; } vb[];
in float n[];
layout(location = 2) patch in vec4 pa;
layout(location = 0) patch in float pb;
patch in vec3 pc;
patch in float pd[2];
void main() {
  gl_Position = a[0] + vec4(b[1], c[2], m[0][1].x) + vec4(s[1].f, e[2][1], vb[0].y, n[1]) +
                vec4(pa.x, pb, pc.y, pd[1]);
}
