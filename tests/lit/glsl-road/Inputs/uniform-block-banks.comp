#version 430
layout(local_size_x = 1) in;
uniform vec4 d;
layout(std140, binding = 2) uniform UB { vec4 a; vec4 b; } ub;
layout(std140, binding = 3) uniform UC { vec4 c; };
layout(std140) uniform Loose { vec4 l; };
layout(std140, binding = 1) uniform One { vec4 m; } one;
struct S { vec4 v; sampler2D t; };
uniform S s;
layout(std430, binding = 0) buffer O { vec4 o[]; } result;
void main() { result.o[0] = ub.a + ub.b + c + l + one.m + s.v + d; }
