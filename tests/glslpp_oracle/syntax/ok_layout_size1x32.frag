#version 420
#extension GL_ARB_shader_image_load_store : enable
layout(size1x32) uniform uimage2D a;
layout(size1x32) uniform iimage2D b;
out vec4 o;
void main() { o = vec4(0.0); }
