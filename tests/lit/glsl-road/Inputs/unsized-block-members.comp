#version 430
layout(local_size_x = 1) in;
layout(std430, binding = 0) buffer Sums { float sums[]; uint done; };
layout(std430, binding = 1) buffer Rows { vec2 rows[]; float last; } r[2];
layout(std140, binding = 0) uniform Weights { float w[]; vec4 bias; };
void main() {
  sums[3] = w[2] + bias.x;
  sums[1] = 2.0;
  done = 1u;
  (r[1].rows)[2] = vec2(sums[0]);
  r[0].last = r[0].rows[0].y;
}
