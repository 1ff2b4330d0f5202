#version 450
// Inputs at explicit locations and components, a block with a located
// member, 64-bit values and the layer built-in.
layout(location = 2) in Block {
  float a;
  layout(location = 7) vec2 b;
} blk;
layout(location = 1) flat in double d;
layout(location = 3, component = 2) noperspective in vec2 c;
layout(location = 4) flat in dvec3 dv;
layout(location = 9) centroid in float arr[16];
layout(location = 0) flat in int idx;
layout(location = 0) out vec4 color;
void main() {
  color = vec4(blk.a, blk.b, float(d)) + vec4(c, float(dv.z), arr[12] + arr[idx]) +
          vec4(float(gl_Layer));
}
