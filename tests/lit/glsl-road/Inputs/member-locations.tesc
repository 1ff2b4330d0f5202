#version 430
#extension GL_ARB_enhanced_layouts : require
layout(vertices = 3) out;
in B {
  layout(location = 3) vec4 m;
  layout(location = 1) vec2 n;
} b[];
layout(location = 0) out vec4 z[];
out C {
  layout(location = 2) vec4 m;
  layout(location = 1) vec2 n;
} c[];
void main() {
  z[gl_InvocationID] = b[0].m;
  c[gl_InvocationID].m = b[1].m;
  c[gl_InvocationID].n = b[2].n;
}
