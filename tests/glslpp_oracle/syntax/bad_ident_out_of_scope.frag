#version 300 es
precision mediump float;
out vec4 o;
void main() {
  for (int i = 0; i < 4; ++i) {
    float t = float(i);
  }
  o = vec4(t);
}
