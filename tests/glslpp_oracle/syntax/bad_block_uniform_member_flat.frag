#version 430
uniform B { flat vec4 a; } blk;
void main() { }
