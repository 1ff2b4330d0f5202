#version 430
// An inner array of an image array of arrays parameter passed on at a
// dynamic index.
layout(local_size_x = 1) in;
layout(rgba8) uniform writeonly image2D imgs[2][2];
uniform int k;
void put(writeonly image2D t[2], vec4 v) { imageStore(t[1], ivec2(0), v); }
void row(writeonly image2D p[2][2], vec4 v) { put(p[k], v); }
void main() { row(imgs, vec4(1.0)); }
