#version 430
uniform float big[65536][65536];
void main() { }
