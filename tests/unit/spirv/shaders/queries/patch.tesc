#version 450
// Per-vertex and patch outputs of a tessellation control stage.
layout(vertices = 3) out;
layout(location = 0) in vec4 inColor[];
layout(location = 0) out vec4 outColor[];
layout(location = 1) patch out vec4 patchData;
void main() {
  outColor[gl_InvocationID] = inColor[gl_InvocationID];
  patchData = inColor[0];
  gl_TessLevelOuter[0] = 1.0;
}
