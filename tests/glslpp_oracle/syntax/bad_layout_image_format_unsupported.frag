#version 430
layout(r11f_g11f_b10f) uniform readonly image2D a;
void main() { }
