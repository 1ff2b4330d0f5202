#version 110
float one(void) { return 1.0; }
void main() { gl_FragColor = vec4(one()); }
