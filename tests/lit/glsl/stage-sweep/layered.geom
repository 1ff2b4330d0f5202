// Realistic shader of its stage (checked with glslangValidator): it
// translates and runs through every pipeline without an internal error.
// RUN: %pxc %s --print-ir=writer > /dev/null
#version 430
layout(triangles, invocations = 4) in;
layout(triangle_strip, max_vertices = 18) out;
uniform mat4 faces[6];
in vec3 wpos[];
out vec3 fragPos;
void main() {
  for (int face = 0; face < 6; ++face) {
    gl_Layer = face;
    gl_ViewportIndex = gl_InvocationID;
    for (int i = 0; i < 3; ++i) {
      fragPos = wpos[i];
      gl_Position = faces[face] * vec4(wpos[i], 1.0);
      gl_PointSize = 2.0;
      EmitVertex();
    }
    EndPrimitive();
  }
}
