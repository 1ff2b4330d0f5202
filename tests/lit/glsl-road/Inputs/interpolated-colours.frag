#version 400 compatibility
// The legacy colours interpolated at the centroid, at a sample, and (in a
// function of its own) at an offset.
out vec4 o;
vec4 shifted(vec2 d) { return interpolateAtOffset(gl_Color, d); }
void main() {
  o = interpolateAtCentroid(gl_Color) + interpolateAtSample(gl_SecondaryColor, 1) +
      shifted(vec2(0.25));
}
