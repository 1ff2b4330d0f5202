#version 320 es
layout(location = 2) out Block { vec4 a; vec2 b[2]; } block;
void main() { block.a = vec4(0.0); block.b[1] = vec2(1.0); gl_Position = block.a; }
