#version 420
uniform vec2 g = {1.0, 2.0};
uniform float h[2] = {1.0, 2.0};
out vec4 o;
void main() {
  o = vec4(g, h[0], h[1]);
}
