#version 300 es
#extension GL_EXT_shader_non_constant_global_initializers : enable
precision mediump float;
uniform float u;
float g = u;
out vec4 o;
void main() { o = vec4(g); }
