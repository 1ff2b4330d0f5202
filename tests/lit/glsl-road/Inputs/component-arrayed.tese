#version 410
#extension GL_ARB_enhanced_layouts : require
layout(triangles) in;
layout(location = 3, component = 1) in vec3 t[];
layout(location = 3) in float u[];
layout(location = 5, component = 2) patch in vec2 p;
layout(location = 5) patch in vec2 q;
layout(location = 0, component = 1) out vec3 o;
void main() {
  o = t[1] * u[2] + vec3(p, q.y);
  gl_Position = vec4(gl_TessCoord, 1.0);
}
