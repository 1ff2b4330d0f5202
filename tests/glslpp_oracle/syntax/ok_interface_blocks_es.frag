#version 320 es
precision mediump float;
in Varyings { vec4 colour; flat int index; } inputs;
layout(std140, binding = 0) uniform Material { vec4 tint; mediump float gloss; } material[2];
layout(std430, binding = 1) buffer Counts { uint hits[]; };
out vec4 o;
void main() { o = inputs.colour * material[1].tint; hits[inputs.index] = 1u; }
