#version 450
#extension GL_EXT_scalar_block_layout : require
// A scalar block: glslang writes each member's Offset and every stride.
layout(local_size_x = 1) in;
struct Inner {
  float a;
  vec3 b;
  mat3 m;
  double d;
  vec2 pair[3];
};
layout(scalar, binding = 0) buffer Block {
  float f;
  vec3 v;
  Inner inner[2];
  mat2x3 columns;
  uint tail;
} block;
void main() { block.f = 1.0; }
