#version 310 es
layout(local_size_x = 1) in;
shared uint sh;
uint g;
void main() {
  atomicAdd(sh, 1u);
  atomicAdd(g, 1u);
}
