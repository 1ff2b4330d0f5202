#version 300 es
precision mediump float;
precision highp int;
out vec4 colour;
void main() { colour = vec4(1.0); }
