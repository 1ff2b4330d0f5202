#version 430
layout(local_size_x = 1) in;
struct S { float x; dvec2 f[2]; };
layout(std140, binding = 2) uniform U { float a; double d[2]; float b; S s; float c; };
layout(std430, binding = 0) buffer R { uint v[]; } o;
void main() {
  o.v[0] = floatBitsToUint(b);
  o.v[1] = unpackDouble2x32(d[1]).y;
  o.v[2] = unpackDouble2x32(s.f[1].y).x;
  o.v[3] = floatBitsToUint(c);
}
