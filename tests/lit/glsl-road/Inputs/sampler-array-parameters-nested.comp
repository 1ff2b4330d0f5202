#version 430
layout(local_size_x = 1) in;
layout(rgba8) uniform writeonly image2D unused;
layout(rgba8) uniform writeonly image2D imgs[2][2];
void put(writeonly image2D t[2][2], int i) { imageStore(t[1][i], ivec2(0), vec4(1.0)); }
void main() { put(imgs, 1); }
