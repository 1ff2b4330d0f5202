#version 400
layout(vertices = 3) out;
out vec4 o[];
void main() {
  o[0] = vec4(1.0);
}
