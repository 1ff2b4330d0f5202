#version 130
float shade(in float x, out float y, inout float z);
float shade(in float x, out float y, inout float z) { y = x; z += x; return x * 2.0; }
void main() { float a, b = 1.0; gl_FragColor = vec4(shade(1.0, a, b)); }
