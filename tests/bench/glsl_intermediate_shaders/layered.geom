#version 430
layout(triangles) in;
layout(triangle_strip, max_vertices = 3) out;
in vec2 texCoord[];
out vec2 uv;
uniform int layer;
void main() {
  for (int i = 0; i < 3; ++i) {
    gl_Layer = layer;
    uv = texCoord[i];
    gl_Position = gl_in[i].gl_Position;
    EmitVertex();
  }
  EndPrimitive();
}
