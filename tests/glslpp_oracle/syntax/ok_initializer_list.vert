#version 420
const float weights[3] = { 0.25, 0.5, 0.25, };
void main() { gl_Position = vec4(weights[0]); }
