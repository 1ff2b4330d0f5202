// Realistic shader of its stage (checked with glslangValidator): it
// translates and runs through every pipeline without an internal error.
// RUN: %pxc %s --print-ir=writer > /dev/null
#version 430
layout(vertices = 3) out;
in vec3 vpos[];
in vec3 vnorm[];
out vec3 tpos[];
out vec3 tnorm[];
patch out vec3 b111;
uniform float level;
struct Extra { vec2 uv; float w; };
out Extra extra[];
void main() {
  tpos[gl_InvocationID] = vpos[gl_InvocationID];
  tnorm[gl_InvocationID] = normalize(vnorm[gl_InvocationID]);
  extra[gl_InvocationID].uv = vpos[gl_InvocationID].xy;
  extra[gl_InvocationID].w = 1.0;
  barrier();
  if (gl_InvocationID == 0) {
    b111 = (tpos[0] + tpos[1] + tpos[2]) / 3.0 + extra[1].uv.xxy;
    gl_TessLevelOuter[0] = level;
    gl_TessLevelOuter[1] = level;
    gl_TessLevelOuter[2] = level;
    gl_TessLevelInner[0] = level;
  }
  gl_out[gl_InvocationID].gl_Position = gl_in[gl_InvocationID].gl_Position;
}
