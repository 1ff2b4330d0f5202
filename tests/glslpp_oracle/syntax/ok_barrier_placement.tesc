#version 320 es
layout(vertices = 3) out;
void f() { return; }
void main() {
  f();
  barrier();
}
