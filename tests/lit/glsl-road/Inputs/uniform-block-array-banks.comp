#version 430
layout(local_size_x = 1) in;
uniform int k;
layout(std140, binding = 7) uniform E { vec4 x; vec4 y; } e[2];
layout(std140, binding = 15) uniform L { vec4 l; } last[2];
layout(std430, binding = 0) buffer O { vec4 o[]; } result;
void main() {
  result.o[0] = e[0].x + e[1].y;
  result.o[1] = e[k].y;
  result.o[2] = last[1].l;
}
