// Realistic shader of its stage (checked with glslangValidator): it
// translates and runs through every pipeline without an internal error.
// RUN: %pxc %s --print-ir=writer > /dev/null
#version 430
layout(triangles) in;
layout(triangle_strip, max_vertices = 3) out;
in VS_OUT { vec3 normal; vec2 uv; } gs_in[];
out vec2 uv;
out vec3 n;
uniform float magnitude;
uniform mat4 mvp;
void main() {
  vec3 a = vec3(gl_in[0].gl_Position) - vec3(gl_in[1].gl_Position);
  vec3 b = vec3(gl_in[2].gl_Position) - vec3(gl_in[1].gl_Position);
  vec3 dir = normalize(cross(a, b)) * magnitude;
  for (int i = 0; i < 3; ++i) {
    gl_Position = mvp * (gl_in[i].gl_Position + vec4(dir, 0.0));
    uv = gs_in[i].uv;
    n = gs_in[i].normal;
    gl_PrimitiveID = gl_PrimitiveIDIn;
    EmitVertex();
  }
  EndPrimitive();
}
