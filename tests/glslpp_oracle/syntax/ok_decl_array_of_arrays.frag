#version 310 es
precision mediump float;
float a[2][3];
void main() { }
