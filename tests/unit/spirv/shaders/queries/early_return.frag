#version 450
// Two blocks end in a return: the early one and the last.
layout(location = 0) in vec4 colour;
layout(location = 0) out vec4 result;
void main() {
  if (colour.x > 0.5) {
    result = vec4(1.0);
    return;
  }
  result = colour;
}
