#version 430
layout(vertices = 3) out;
patch out PB { vec4 x; float y; };
patch out float q;
layout(location = 0) out vec4 a[];
out VB { vec4 x; float y; } vb[];
out float n[];
in float u[];
in vec4 v[];
layout(location = 0) in vec2 w[];
void main() {
  x = vec4(1.0);
  y = 2.0;
  q = 3.0;
  a[gl_InvocationID] = vec4(u[0]);
  vb[gl_InvocationID].y = v[1].y;
  n[gl_InvocationID] = w[2].x;
}
