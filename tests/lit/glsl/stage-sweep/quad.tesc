// Realistic shader of its stage (checked with glslangValidator): it
// translates and runs through every pipeline without an internal error.
// RUN: %pxc %s --print-ir=writer > /dev/null
#version 430
layout(vertices = 4) out;
uniform float lod[4];
void main() {
  gl_out[gl_InvocationID].gl_Position = gl_in[gl_InvocationID].gl_Position;
  if (gl_InvocationID != 0)
    return;
  for (int i = 0; i < 4; ++i)
    gl_TessLevelOuter[i] = lod[i];
  gl_TessLevelInner[0] = max(lod[0], lod[2]);
  gl_TessLevelInner[1] = max(lod[1], lod[3]);
}
