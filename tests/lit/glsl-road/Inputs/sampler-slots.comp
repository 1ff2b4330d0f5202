#version 310 es
layout(local_size_x = 1) in;
layout(rgba8) uniform readonly highp image2D unusedImage;
layout(rgba8) uniform readonly highp image2D src;
layout(rgba8) uniform writeonly highp image2D dst;
void main() { imageStore(dst, ivec2(gl_GlobalInvocationID.xy), imageLoad(src, ivec2(0))); }
