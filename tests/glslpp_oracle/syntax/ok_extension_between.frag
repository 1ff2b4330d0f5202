#version 110
#extension GL_ARB_texture_rectangle : enable
uniform sampler2DRect tex;
#extension GL_ARB_texture_rectangle : disable
void main() { gl_FragColor = vec4(1.0); }
