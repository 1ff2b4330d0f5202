#version 450
// Every block is read, so the body needs instruction handlers that are not
// built yet; the globals and their types are translated before the body.
layout(std140, set = 0, binding = 1) uniform Std140 {
  float a;
  vec3 b;
  float strided[3];
  mat3 m33;
  layout(row_major) mat2x3 m23;
} ubo;
layout(std430, set = 0, binding = 2) buffer Runtime {
  uint count;
  vec4 items[];
} ssbo;
layout(location = 0) out vec4 color;
void main() { color = vec4(ubo.a, ubo.b) + ubo.m33[0].xxxx + ubo.m23[0].xyxy + ssbo.items[ssbo.count] + ubo.strided[1]; }
