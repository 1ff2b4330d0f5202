#version 450
layout(quads, fractional_odd_spacing, ccw) in;
layout(location = 0) in vec4 inColor[];
layout(location = 0) out vec4 outColor;
void main() {
  vec4 a = mix(inColor[0], inColor[1], gl_TessCoord.x);
  vec4 b = mix(inColor[3], inColor[2], gl_TessCoord.x);
  outColor = mix(a, b, gl_TessCoord.y);
  gl_Position = outColor;
}
