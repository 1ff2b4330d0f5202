#version 430
#extension GL_ARB_enhanced_layouts : require
layout(vertices = 3) out;
layout(location = 0) out vec2 v[][2];
layout(location = 0, component = 2) out vec2 w[];
layout(location = 2) patch out mat2 pm;
layout(location = 3, component = 2) patch out vec2 q;
void main() {
  v[gl_InvocationID][0] = vec2(1.0); v[gl_InvocationID][1] = vec2(2.0);
  w[gl_InvocationID] = vec2(3.0); pm = mat2(4.0, 5.0, 6.0, 7.0); q = vec2(8.0);
}
