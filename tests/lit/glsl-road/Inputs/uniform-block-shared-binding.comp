#version 430
// Three blocks at binding 2 read one buffer, each from its start.
layout(local_size_x = 1) in;
layout(std140, binding = 2) uniform UA { vec4 a; } ua;
layout(std140, binding = 2) uniform UB { vec4 b; vec4 c; } ub;
layout(std140, binding = 2) uniform UN { vec4 n0; };
layout(std430, binding = 0) buffer O { vec4 o[3]; };
void main() { o[0] = ua.a; o[1] = ub.c; o[2] = n0; }
