#version 300 es
uniform sampler2D shadowTex;
uniform highp sampler2D heightMap;
in vec2 p;
void main() { gl_Position = vec4(p, textureLod(heightMap, p, 0.0).x, 1.0); }
