#version 450
layout(triangles, invocations = 2) in;
layout(line_strip, max_vertices = 6) out;
layout(location = 0) in vec3 inColor[];
layout(location = 0) out vec3 color;

void main() {
  for (int i = 0; i < 3; ++i) {
    color = inColor[i];
    gl_Position = gl_in[i].gl_Position + vec4(float(gl_InvocationID));
    EmitVertex();
  }
  EndPrimitive();
}
