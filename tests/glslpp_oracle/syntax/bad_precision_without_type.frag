#version 300 es
precision mediump;
void main() { }
