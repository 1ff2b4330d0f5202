#version 310 es
layout(local_size_x = 8, local_size_y = 4) in;
shared float s[gl_WorkGroupSize.x * 2u];
void main() {
  int t[gl_WorkGroupSize.x == 8u && gl_WorkGroupSize.y == 4u && gl_WorkGroupSize.z == 1u ? 1 : -1];
  int u[s.length() == 16 ? 1 : -1];
}
