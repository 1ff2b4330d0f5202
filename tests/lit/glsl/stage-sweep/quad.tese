// Realistic shader of its stage (checked with glslangValidator): it
// translates and runs through every pipeline without an internal error.
// RUN: %pxc %s --print-ir=writer > /dev/null
#version 430
layout(quads, fractional_odd_spacing) in;
uniform sampler2D height;
void main() {
  vec4 a = mix(gl_in[0].gl_Position, gl_in[1].gl_Position, gl_TessCoord.x);
  vec4 b = mix(gl_in[3].gl_Position, gl_in[2].gl_Position, gl_TessCoord.x);
  vec4 p = mix(a, b, gl_TessCoord.y);
  p.y += texture(height, gl_TessCoord.xy).r + float(gl_PrimitiveID);
  gl_Position = p;
}
