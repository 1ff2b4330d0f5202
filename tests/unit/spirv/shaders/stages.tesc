#version 450
layout(vertices = 3) out;
layout(location = 0) in vec3 inColor[];
layout(location = 0) out vec3 outColor[];
layout(push_constant) uniform Levels { float inner; float outer; } levels;

void main() {
  outColor[gl_InvocationID] = inColor[gl_InvocationID];
  gl_out[gl_InvocationID].gl_Position = gl_in[gl_InvocationID].gl_Position;
  if (gl_InvocationID == 0) {
    gl_TessLevelInner[0] = levels.inner;
    for (int i = 0; i < 3; ++i)
      gl_TessLevelOuter[i] = levels.outer;
  }
}
