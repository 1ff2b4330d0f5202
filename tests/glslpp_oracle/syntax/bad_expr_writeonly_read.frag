#version 430
layout(std430) buffer B { writeonly float w; };
out vec4 o;
void main() {
  o = vec4(w + 1.0);
}
