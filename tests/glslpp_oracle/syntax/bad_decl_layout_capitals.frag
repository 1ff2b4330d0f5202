#version 300 es
precision mediump float;
layout(LOCATION = 0) out vec4 c;
void main() { c = vec4(0.0); }
