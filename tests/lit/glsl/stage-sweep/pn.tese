// Realistic shader of its stage (checked with glslangValidator): it
// translates and runs through every pipeline without an internal error.
// RUN: %pxc %s --print-ir=writer > /dev/null
#version 430
layout(triangles, equal_spacing, ccw) in;
in vec3 tpos[];
in vec3 tnorm[];
patch in vec3 b111;
uniform mat4 mvp;
out vec3 n;
void main() {
  vec3 u = gl_TessCoord;
  vec3 p = u.x * tpos[0] + u.y * tpos[1] + u.z * tpos[2] + b111 * 0.1;
  n = normalize(u.x * tnorm[0] + u.y * tnorm[1] + u.z * tnorm[2]);
  gl_Position = mvp * vec4(p, 1.0) + gl_in[1].gl_Position * 0.0;
}
