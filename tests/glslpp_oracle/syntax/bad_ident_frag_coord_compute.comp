#version 310 es
layout(local_size_x = 8) in;
layout(std430, binding = 0) buffer Data { uint values[]; };
void main() {
  values[gl_LocalInvocationID.x] = uint(gl_FragCoord.x);
}
