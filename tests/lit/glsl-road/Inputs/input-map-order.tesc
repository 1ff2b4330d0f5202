#version 430
layout(vertices = 3) out;
in vec4 a[];
in float b[];
void main() {
  gl_out[gl_InvocationID].gl_Position = vec4(b[gl_InvocationID]) +
      gl_in[gl_InvocationID].gl_Position + a[0] + vec4(gl_in[1].gl_ClipDistance[1]);
}
