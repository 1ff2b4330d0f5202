#version 430
layout(std140, binding = 1) uniform Camera { layout(row_major) mat4 view; mat4 proj; } camera;
layout(shared) uniform Shared { vec4 a; };
layout(packed, column_major) uniform Packed { mat3 m; } packedBlock[2];
layout(std430, binding = 2) buffer Lights { vec4 count; vec4 lights[]; };
layout(std140) uniform;
layout(row_major) buffer;
out vec4 colour;
void main() { colour = camera.view * camera.proj * a + packedBlock[1].m[0].xyzz + lights[0]; }
