#version 450
layout(triangles, equal_spacing, cw) in;
layout(location = 0) in vec3 inColor[];
layout(location = 0) out vec3 color;

void main() {
  color = gl_TessCoord.x * inColor[0] + gl_TessCoord.y * inColor[1] + gl_TessCoord.z * inColor[2];
  gl_Position = gl_TessCoord.x * gl_in[0].gl_Position + gl_TessCoord.y * gl_in[1].gl_Position +
                gl_TessCoord.z * gl_in[2].gl_Position;
}
