#version 320 es
precision mediump float;
layout(blend_support_multiply, blend_support_screen) out;
layout(blend_support_hsl_luminosity) out;
layout(location = 0) out vec4 colour;
void main() { colour = vec4(1.0); }
