#version 320 es
layout(triangles, equal_spacing, ccw) in;
in vec4 controlPos[];
void main() {
  gl_Position = gl_TessCoord.x * controlPos[0] + gl_TessCoord.y * controlPos[1] +
                gl_TessCoord.z * controlPos[2];
}
