#version 300 es
#extension GL_EXT_YUV_target : require
precision mediump float;
layout(yuv) out vec4 colour;
void main() { colour = vec4(rgb_2_yuv(vec3(1.0), itu_601), 1.0); }
