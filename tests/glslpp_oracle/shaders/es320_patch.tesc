#version 320 es
layout(vertices = 3) out;
in vec4 worldPos[];
out vec4 controlPos[];
void main() {
  controlPos[gl_InvocationID] = worldPos[gl_InvocationID];
  gl_TessLevelInner[0] = 2.0;
  gl_TessLevelOuter[0] = 2.0;
  gl_TessLevelOuter[1] = 2.0;
  gl_TessLevelOuter[2] = 2.0;
}
