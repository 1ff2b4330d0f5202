#version 420
layout(binding = 0, offset = 4) uniform atomic_uint a;
layout(binding = 0) uniform atomic_uint b;
layout(binding = 0, offset = 16) uniform atomic_uint;
layout(binding = 0) uniform atomic_uint c[3];
out vec4 o;
void main() { o = vec4(float(atomicCounterIncrement(a) + atomicCounter(b) + atomicCounter(c[2]))); }
