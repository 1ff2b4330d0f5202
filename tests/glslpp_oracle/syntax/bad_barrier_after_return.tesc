#version 320 es
layout(vertices = 3) out;
void main() {
  if (gl_InvocationID == 1)
    return;
  barrier();
}
