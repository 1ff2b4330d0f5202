#version 310 es
precision mediump float;
layout(binding = 1) uniform mediump sampler2D albedo;
layout(binding = 100) uniform mediump sampler2D normals;
out vec4 colour;
void main() { colour = vec4(1.0); }
