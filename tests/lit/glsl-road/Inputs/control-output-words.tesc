#version 430
layout(vertices = 3) out;
struct S { float f; vec2 g; };
layout(location = 3) out vec4 a[];
layout(location = 1) out vec2 b[];
out float c[];
out mat2 m[];
out S s[];
out float e[][2];
out VB { vec4 x; float y; } vb[];
out float n[];
layout(location = 2) patch out vec4 pa;
layout(location = 0) patch out float pb;
patch out vec3 pc;
patch out float pd[2];
void main() {
  a[gl_InvocationID] = vec4(1.0);
  b[gl_InvocationID] = vec2(2.0);
  c[gl_InvocationID] = 3.0;
  m[gl_InvocationID] = mat2(4.0);
  s[gl_InvocationID].f = 5.0;
  e[gl_InvocationID][1] = 6.0;
  vb[gl_InvocationID].y = 7.0;
  n[gl_InvocationID] = 8.0;
  pa = vec4(9.0);
  pb = 10.0;
  pc = vec3(11.0);
  pd[1] = 12.0;
}
