#version 430
layout(rgba32f, binding = 0) uniform readonly image2D a;
layout(r32ui, binding = 1) uniform coherent uimage2D b;
layout(rgba8i, binding = 2) uniform writeonly iimage3D c;
layout(rgba16f) uniform readonly image2DArray d;
layout(rgba8ui) uniform readonly uimageCube e;
layout(rgba8_snorm) uniform readonly image2D f;
layout(r32i) uniform iimage2D g;
out vec4 o;
void main() { o = imageLoad(a, ivec2(0)); imageAtomicAdd(b, ivec2(0), 1u); imageStore(c, ivec3(0), ivec4(1)); }
