#version 430
// The last member of a buffer block may leave only its outermost
// dimension unsized.
buffer Particles {
  vec4 origin;
  float weights[4][];
};
out vec4 colour;
void main() { colour = origin; }
