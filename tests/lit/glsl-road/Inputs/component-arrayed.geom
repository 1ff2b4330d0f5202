#version 410
#extension GL_ARB_enhanced_layouts : require
layout(triangles) in;
layout(points, max_vertices = 3) out;
layout(location = 2, component = 3) in float g[];
layout(location = 2) in vec3 h[];
layout(location = 1, component = 2) in vec2 a[];
layout(location = 0, component = 1) out vec3 o;
uniform int k;
void main() {
  for (int i = 0; i < 3; ++i) {
    o = h[i] * g[i] + vec3(a[k], 0.0);
    EmitVertex();
  }
}
