#version 310 es
precision mediump float;
uniform float u;
float g = u;
void main() { }
